#!/usr/bin/env bash
# Remakes the README's pictures: docs/torus_menu.png and docs/torus_game.png (torus_life full
# screen at 1920x1080, the menu as it starts, at side 20, then the game at side 40 after 30
# generations of a glider and an R-pentomino), docs/torus_menu_1024x768.png and
# docs/torus_menu_1280x1024.png (the menu on the screens whose game leaves its legend out, where
# the menu's prompt alone tells the game's keys) and docs/bounded_life.png (bounded_life's
# 700x700 window with a level loaded by c). Sets the machine up for the tests (xhelper, the tests' X
# client, takes the pictures) and builds what is missing first, in $BUILD_DIR (default: build),
# then drives both programs through the end-to-end harness (scripts/screenshots.py): each on a
# private Xvfb server, in a temporary folder, so nothing is written into the repository but
# docs/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}

bash "$root/scripts/setup.sh" tests

cmake -S "$root" -B "$build" -DLIFE_TESTS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target torus_life bounded_life xhelper
LIFE_XHELPER=$build/tests/e2e/xhelper python3 "$root/scripts/screenshots.py" \
    "$build/torus_life/torus_life" "$build/bounded_life/bounded_life" "$root/docs" "$root/Res"
