#!/usr/bin/env bash
# Sets up the machine, builds both programs and runs the main job on the
# bundled default: lumpmix lists Freedoom's IWAD.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
scripts/build.sh release >/dev/null
build/lumpmix/lumpmix -wadir /usr/share/games/doom/freedoom2.wad
