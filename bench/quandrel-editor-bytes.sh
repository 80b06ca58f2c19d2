#!/usr/bin/env bash
# Bytes the editor sends to a pseudo-terminal on the demo game: at 80 x 50 a
# cursor move (Down) on the frame list and on the thing editor against a
# screen switch; at 80 x 24, where a window onto the screen is shown, a move
# inside the window and one that scrolls it a row against a full repaint of it.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/bench/editor_bytes ] || scripts/build.sh release >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/quandrel/make_demo_game "$work/demo" >/dev/null
build/bench/editor_bytes "$(pwd)/build/quandrel/quandrel" "$work/demo"
