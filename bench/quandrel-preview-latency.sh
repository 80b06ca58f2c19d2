#!/usr/bin/env bash
# Latency of quandrel's previews on the demo game: Space to the first sample
# handed to the audio device (target: under 50 ms), and Space to the imp's
# picture sent to a terminal of 80 x 50 and of 160 x 100 cells, each against
# its target and its floor (the same bytes written at once): in character
# cells at most 10 ms at 80 x 50 and 25 ms at 160 x 100, with kitty's images
# at most 50 ms, their bytes at most 1/20 of the image uncompressed; sixels
# (the graphics protocols' 50 ms) with them. Space to the next frame of the
# imp and of a torch, which sends only what changed, is shown beside that
# frame drawn whole, and a one-pixel change of the imp made as an update
# beside the same picture made whole, in each of the three ways; and the
# kitty picture made whole at each of zlib's levels (processor time and
# bytes) beside the level the editor compresses at.
# Needs the optimised build (bench/run-all.sh makes it).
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
status=0
for size in "80 50" "160 100"; do
    # shellcheck disable=SC2086
    SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-disk} SDL_DISKAUDIOFILE=/dev/null \
        "$repo/build/bench/preview_latency" "${1:-10}" $size || status=1
done
exit $status
