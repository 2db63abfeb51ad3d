#!/usr/bin/env bash
# Sets up, builds and starts bounded_life in the current directory (where it
# looks for "niveau.txt"); the optional argument is the cells per side.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/build.sh"
exec "$root/build/bounded_life/bounded_life" "$@"
