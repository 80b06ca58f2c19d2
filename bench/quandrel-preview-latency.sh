#!/usr/bin/env bash
# Latency of quandrel's previews on the demo game: Space to the first sample
# handed to the audio device, and Space to the picture sent to a terminal.
# Target: under 50 ms each. Needs the optimised build (bench/run-all.sh makes it).
# Sound goes to SDL's file-writing driver (into /dev/null) unless SDL_AUDIODRIVER
# names another.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
[ -x build/bench/preview_latency ] || scripts/build.sh release >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/quandrel/make_demo_game "$work/game" >/dev/null
cd "$work/game"
SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-disk} SDL_DISKAUDIOFILE=/dev/null \
    "$repo/build/bench/preview_latency" "${1:-10}"
