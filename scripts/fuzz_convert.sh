#!/usr/bin/env bash
# Fuzzes the pattern readers, through life_convert's conversion, with
# libFuzzer under AddressSanitizer and UBSan for SECONDS seconds (60 by
# default), starting from the committed corpus in
# tests/life_convert/fuzz/corpus. New inputs go to a scratch folder, so the
# committed corpus stays small; a crash is saved in build-fuzz/ and ends the
# run with a non-zero status. Needs Debian's clang (scripts/setup.sh installs
# it).
#   bash scripts/fuzz_convert.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
out="$root/build-fuzz"
mkdir -p "$out"

# The patterns library and life_convert's conversion, without its main, with the command-line
# pieces it shares with the games.
sources=("$root"/patterns/*.cpp "$root/common/cli.cpp")
for source in "$root"/life_convert/*.cpp; do
    if [ "$(basename "$source")" != main.cpp ]; then
        sources+=("$source")
    fi
done
clang++ -std=c++17 -g -O1 -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/patterns" -I"$root/life_convert" -I"$root/common" -DLIFE_VERSION='"fuzz"' \
    -DLIFE_COPYRIGHT='"the fuzz run"' \
    "$root/tests/life_convert/fuzz/convert_fuzz.cpp" "${sources[@]}" \
    -o "$out/convert_fuzz" -lz

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
echo "fuzz_convert: fuzzing for ${seconds} s"
start=$(date +%s)
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1 \
    "$out/convert_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$out/" \
    -dict="$root/tests/life_convert/fuzz/convert.dict" \
    "$scratch" "$root/tests/life_convert/fuzz/corpus" 2>"$out/fuzz.log" || {
    tail -n 60 "$out/fuzz.log" >&2
    echo "fuzz_convert: FAILED after $(($(date +%s) - start)) s; the input is in $out/" >&2
    exit 1
}
runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/fuzz.log" | grep -o '[0-9]*$' || echo "?")
echo "fuzz_convert: no finding in $(($(date +%s) - start)) s, $runs inputs run (log: $out/fuzz.log)"
