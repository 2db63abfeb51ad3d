#!/usr/bin/env bash
# Sets the machine up for the programs and builds them into build/ (-O2): the three programs
# and the tools, images, icons and manual pages of their build, all that cmake --install build
# installs, and nothing of the tests. With --tests, sets the machine up for the tests and
# builds the tests and the benchmarks too, as scripts/test.sh does.
#
#     bash scripts/build.sh [--tests]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
purpose=programs
tests=OFF
case ${1:-} in
"") ;;
--tests)
    purpose=tests
    tests=ON
    ;;
*)
    echo "usage: build.sh [--tests]" >&2
    exit 2
    ;;
esac
bash "$root/scripts/setup.sh" "$purpose"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLIFE_TESTS="$tests" \
    >/dev/null
cmake --build "$root/build" -j "$(nproc)"
