#!/usr/bin/env bash
# Remakes the images of Res/ (title.png, playButton.png, column.png, background.png) and the
# programs' icons in data/icons/<side>/ with the project's generator, tools/resgen. Sets the
# machine up first (scripts/setup.sh programs, which also puts Res/Roboto-Black.ttf in place);
# run it from anywhere, then commit the changed PNGs:
#
#     bash scripts/make_res.sh            # builds resgen in build/ if it exists, else in a temp folder
#     bash scripts/make_res.sh BUILD_DIR  # builds resgen in BUILD_DIR (configured on its own if new)
#
# To restyle an image, change its draw function in tools/resgen/resgen.cpp and run this again;
# the end-to-end test tests/e2e/test_res.py fails while the committed pictures are not what
# resgen draws.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/setup.sh programs

font=Res/Roboto-Black.ttf
if [ ! -f "$font" ]; then
    echo "make_res: $font is missing after scripts/setup.sh" >&2
    exit 1
fi

build=${1:-}
if [ -z "$build" ] && [ -f build/CMakeCache.txt ]; then
    build=build
fi
if [ -z "$build" ]; then
    build=$(mktemp -d)
    trap 'rm -rf "$build"' EXIT
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S tools/resgen -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi

cmake --build "$build" --target resgen -j "$(nproc)" >/dev/null
# resgen lies where its build puts it: at the top of a build of tools/resgen alone, in
# tools/resgen/ of a build of the whole project.
if grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$root/tools/resgen" "$build/CMakeCache.txt"; then
    resgen=$build/resgen
else
    resgen=$build/tools/resgen/resgen
fi
"$resgen" Res "$font" data/icons
