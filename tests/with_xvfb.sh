#!/usr/bin/env bash
# Runs a command against a private Xvfb server: with_xvfb.sh WxH command...
# The server picks a free display itself (-displayfd), so runs can overlap.
set -euo pipefail
size=$1
shift
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fifo" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$fifo"' EXIT
read -r -t 20 display <"$fifo"
DISPLAY=":$display" SDL_VIDEODRIVER=x11 "$@"
