#!/usr/bin/env bash
# Writes the seed inputs of lumpmix's fuzz targets into <seeds folder>/<target>/,
# cut from Freedoom's lumps (FREEDOOM_DIR, by default /usr/share/games/doom).
# Usage: make_seeds.sh <seeds folder> [lumpmix build folder]
set -euo pipefail
here=$(dirname "$0")
python3 "$here/make_seeds.py" "$1" "${FREEDOOM_DIR:-/usr/share/games/doom}"
