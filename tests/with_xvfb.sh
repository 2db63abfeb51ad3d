#!/usr/bin/env bash
# Runs a command against a private Xvfb server: with_xvfb.sh WxH command...
# The server picks a free display itself and writes its number to a pipe
# (-displayfd), so runs can overlap. Fails with a message when the server
# does not come up within 20 s.
set -euo pipefail
if [ $# -lt 2 ]; then
    echo "usage: with_xvfb.sh WxH command..." >&2
    exit 2
fi
size=$1
shift
log=$(mktemp)
# A pipe from the server to this shell, with no name on disk to race for.
# -noreset: without it the server resets when its last client leaves, and a
# command that closes its display and opens it again (one test after
# another) can find no server to connect to while it does.
exec {from_xvfb}< <(exec Xvfb -displayfd 1 -screen 0 "${size}x24" -nolisten tcp -noreset 2>"$log")
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -f "$log"' EXIT
if ! read -r -t 20 -u "$from_xvfb" display || [ -z "$display" ]; then
    echo "with_xvfb: Xvfb ended or gave no display within 20 s; the end of its log:" >&2
    tail -n 5 "$log" >&2
    exit 1
fi
DISPLAY=":$display" SDL_VIDEODRIVER=x11 "$@" {from_xvfb}<&-
