#!/usr/bin/env bash
# Bytes the editor sends to a pseudo-terminal on the demo game: a cursor move
# (Down) on the frame list and on the thing editor against a screen switch.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/quandrel/editor_bytes ] || scripts/build.sh release >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/quandrel/make_demo_game "$work/demo" >/dev/null
build/quandrel/editor_bytes "$(pwd)/build/quandrel/quandrel" "$work/demo"
