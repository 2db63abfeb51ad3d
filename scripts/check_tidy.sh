#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over every committed C++
# source, using the flags of build/compile_commands.json (made by
# scripts/build.sh), one file per core. Fails when any check reports, with
# each finding and the files it came from.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$(pwd)
db=build/compile_commands.json
if [ ! -f "$db" ]; then
    echo "check_tidy: no $db: run scripts/build.sh first" >&2
    exit 1
fi

# The committed sources the build compiles; headers are checked through them
# (HeaderFilterRegex in .clang-tidy). A committed source the build does not
# compile cannot be checked with the right flags, so it is an error too.
# A set of names, not grep -q on a pipe: grep leaving at the first match can end the writer
# with SIGPIPE, which pipefail then reports as no match.
declare -A built=()
while IFS= read -r f; do
    built[$f]=1
done < <(python3 -c '
import json, sys
for entry in json.load(open(sys.argv[1])):
    print(entry["file"])' "$db")
files=()
missing=()
while IFS= read -r f; do
    if [ -n "${built[$root/$f]:-}" ]; then
        files+=("$f")
    else
        missing+=("$f")
    fi
done < <(git ls-files '*.cpp')
if [ ${#missing[@]} -gt 0 ]; then
    echo "check_tidy: not in $db, so not checked: ${missing[*]}" >&2
    exit 1
fi

# One report per file, so the findings of files checked at once never mix.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
status=0
printf '%s\0' "${files[@]}" |
    xargs -0 -P "$(nproc)" -I '{}' sh -c \
        'clang-tidy -p build --quiet "$1" >"$2/$(echo "$1" | tr / _).log" 2>&1' sh '{}' "$logs" ||
    status=$?
if [ "$status" -ne 0 ]; then
    echo "check_tidy: clang-tidy reports:" >&2
    cat "$logs"/*.log | grep -v '^[0-9]* warnings\? generated\.$' >&2 || true
    echo "check_tidy: fix the code, or if a check is wrong for this project, say why in .clang-tidy" >&2
    exit 1
fi
echo "check_tidy: ${#files[@]} files clean"
