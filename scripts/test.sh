#!/usr/bin/env bash
# Sets up the machine and runs every check, in order: the formatting, the
# normal -O2 build, clang-tidy, the whole suite on that build (logic, SDL
# handlers and drawing, the programs end to end under Xvfb, and the installed
# tree), the Debian package through lintian, the unit and SDL tests again
# under AddressSanitizer with UBSan, the threaded tests under ThreadSanitizer,
# and a short fuzz run of the pattern readers.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

jobs=$(nproc)

bash scripts/setup.sh tests

echo "== formatting"
bash scripts/check_format.sh

echo "== build (RelWithDebInfo), with the tests and benchmarks"
bash scripts/build.sh --tests

echo "== clang-tidy"
bash scripts/check_tidy.sh

echo "== full suite"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== Debian package: cpack, its files, appstreamcli and lintian"
bash scripts/package.sh

echo "== AddressSanitizer + UBSan: unit and SDL tests"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DLIFE_SANITIZE=address >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" -L 'unit|sdl'

echo "== ThreadSanitizer: threaded tests"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DLIFE_SANITIZE=thread >/dev/null
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threads

echo "== libFuzzer on the pattern readers (ASan + UBSan), a short run"
bash scripts/fuzz_convert.sh 10

echo "== all tests passed"
