#!/usr/bin/env bash
# Builds the Debian package of both programs into build/ (or $BUILD_DIR) with cpack and checks
# it with lintian, failing on any error; prints the package's path on its last line.
#
#     bash scripts/package.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
(cd "$build" && cpack -G DEB >"$build/cpack.log" 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
deb=$(find "$build" -maxdepth 1 -name 'life_*.deb' -newer "$build/CPackConfig.cmake" | sort | tail -n 1)
[ -n "$deb" ] || { echo "package: cpack made no .deb in $build" >&2; exit 1; }

echo "package: $(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version), Depends: $(dpkg-deb -f "$deb" Depends)"
# lintian warns about running as root; errors are what fail the package.
report=$(lintian --no-tag-display-limit "$deb" 2>/dev/null || true)
[ -z "$report" ] || printf '%s\n' "$report" | sed 's/^/package: lintian: /'
if grep -q '^E: ' <<<"$report"; then
    echo "package: lintian found errors in $deb" >&2
    exit 1
fi
echo "$deb"
