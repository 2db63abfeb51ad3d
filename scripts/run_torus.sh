#!/usr/bin/env bash
# Sets up, builds and starts torus_life from the repository root, so that
# "Res/..." resolves there and "map.txt" is written there.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/build.sh"
cd "$root"
exec "$root/build/torus_life/torus_life"
