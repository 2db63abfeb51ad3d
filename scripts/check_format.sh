#!/usr/bin/env bash
# Fails when a committed C++ file does not match .clang-format, naming the
# files and the command that fixes them.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if ! report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1); then
    echo "check_format: these files do not match .clang-format:" >&2
    grep -o '^[^: ]*\.\(cpp\|h\):' <<<"$report" | sort -u | sed 's/:$//; s/^/    /' >&2
    echo "check_format: fix them with  clang-format -i \$(git ls-files '*.cpp' '*.h')" >&2
    exit 1
fi
echo "check_format: ${#files[@]} files formatted"
