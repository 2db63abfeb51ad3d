#!/usr/bin/env bash
# Remakes the README's pictures: docs/torus_menu.png and docs/torus_game.png (torus_life full
# screen at 1920x1080, the game after a few generations of a glider and an R-pentomino) and
# docs/bounded_life.png (bounded_life's 700x700 window with a level loaded by c). Builds what
# is missing first, in $BUILD_DIR (default: build). Each program runs on a private Xvfb
# server, in a temporary folder, so nothing is written into the repository but docs/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
docs=$root/docs

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target torus_life bounded_life xhelper
torus=$build/torus_life/torus_life
bounded=$build/bounded_life/bounded_life
xhelper=$build/tests/e2e/xhelper

tmp=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
    echo "screenshots: $*" >&2
    exit 1
}

# start_xvfb WIDTH HEIGHT: starts a server on a free display and exports DISPLAY for it.
start_xvfb() {
    local out=$tmp/display.$1x$2
    Xvfb -displayfd 3 -screen 0 "$1x$2x24" -nolisten tcp -br -noreset 3>"$out" 2>/dev/null &
    pids+=($!)
    for _ in $(seq 100); do
        if [ -s "$out" ]; then
            export DISPLAY=:$(tr -d '\n' <"$out")
            return
        fi
        sleep 0.1
    done
    fail "Xvfb did not start"
}

# start_program DIR COMMAND...: runs COMMAND in DIR and waits for its window to show.
start_program() {
    local dir=$1
    shift
    (cd "$dir" && exec "$@" >"$tmp/out.log" 2>&1) &
    program=$!
    pids+=("$program")
    timeout 10 xdotool search --sync --onlyvisible --pid "$program" >/dev/null ||
        fail "no window from $*"
    window=$(xdotool search --onlyvisible --pid "$program" | head -n 1)
    # No window manager hands out the focus here: give it, so keys reach the program.
    xdotool windowfocus "$window"
    sleep 1
}

# end_program: waits for the last program to end by itself, then checks its status.
end_program() {
    for _ in $(seq 100); do
        if ! kill -0 "$program" 2>/dev/null; then
            wait "$program" || fail "the program ended with status $?"
            return
        fi
        sleep 0.1
    done
    fail "the program did not end"
}

# click_cells SIDE ROW COL...: left clicks at the centres of cells of a 1920x1080 torus board.
click_cells() {
    local side=$1 cell x0
    shift
    cell=$((1080 / side))
    x0=$((960 - cell * side / 2))
    while [ $# -ge 2 ]; do
        xdotool mousemove $((x0 + $2 * cell + cell / 2)) $(($1 * cell + cell / 2)) click 1
        shift 2
    done
}

mkdir -p "$docs"

# torus_life: the menu at side 40, then a glider near the top-right corner and an
# R-pentomino in the middle, 30 generations on.
start_xvfb 1920 1080
mkdir "$tmp/torus"
cp -r "$root/Res" "$tmp/torus/Res"
start_program "$tmp/torus" "$torus"
xdotool key --delay 20 $(printf 'Up %.0s' $(seq 20))
sleep 0.5
"$xhelper" shot "$docs/torus_menu.png"
xdotool key space
sleep 0.5
click_cells 40 2 27 3 28 4 26 4 27 4 28 21 17 21 18 22 16 22 17 23 17
xdotool key --delay 30 $(printf 'Right %.0s' $(seq 30))
sleep 0.5
"$xhelper" shot "$docs/torus_game.png"
xdotool key x
end_program

# bounded_life: a 700x700 screen, so the window fills the picture.
start_xvfb 700 700
mkdir "$tmp/bounded"
cat >"$tmp/bounded/niveau.txt" <<'EOF'
20
0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 1 1 0 0
0 1 1 1 0 0 0 0 0 0 0 0 0 0 0 0 1 1 0 0
0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0 1 1 1 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
0 0 0 0 1 1 1 0 0 0 0 0 0 0 0 1 0 0 0 0
0 0 0 1 1 1 0 0 0 0 0 0 0 0 1 0 1 0 0 0
0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0 1 0 0 0
0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0 0 0 0
0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
EOF
start_program "$tmp/bounded" "$bounded"
xdotool key c
sleep 0.5
"$xhelper" shot "$docs/bounded_life.png"
"$xhelper" close "$window"
end_program

echo "screenshots: wrote docs/torus_menu.png, docs/torus_game.png, docs/bounded_life.png"
