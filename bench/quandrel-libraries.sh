#!/usr/bin/env bash
# The shared libraries a started quandrel has loaded: the editor in a terminal
# (tmux) on the demo game, read from /proc/<pid>/maps once its first screen
# shows, and again after the first sound has played.
# Usage: bench/quandrel-libraries.sh [quandrel binary]   (default: build/quandrel/quandrel)
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/quandrel/quandrel ] || scripts/build.sh release >/dev/null
quandrel=$(realpath "${1:-build/quandrel/quandrel}")
work=$(mktemp -d)
socket="quandrel-libraries-$$"
tmux_() { timeout 10 tmux -L "$socket" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
build/quandrel/make_demo_game "$work/game" >/dev/null

screen_shows() { # pattern (grep -E)
    for _ in $(seq 150); do
        tmux_ capture-pane -p -t q | grep -qE -- "$1" && return 0
        sleep 0.1
    done
    echo "the screen never showed: $1" >&2
    exit 1
}
libraries() { # the shared objects mapped into the editor, one a line
    awk '$6 ~ /\.so/ { n = split($6, part, "/"); print part[n] }' "/proc/$pid/maps" | sort -u
}

# Sound goes to SDL's file-writing driver, into /dev/null.
tmux_ new-session -d -s q -x 80 -y 25 "cd '$work/game' && exec env TERM=tmux-256color \
    LANG=C.UTF-8 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null '$quandrel'"
pid=$(tmux_ display -p -t q '#{pane_pid}')
screen_shows "Thing ID#"
libraries >"$work/start"
echo "at start: $(wc -l <"$work/start") libraries"
sed 's/^/  /' "$work/start"

tmux_ send-keys -t q F9 # closes the about box the editor may open with, or does nothing
tmux_ send-keys -t q F5
screen_shows "Sound +Text"
tmux_ send-keys -t q Space
for _ in $(seq 100); do
    libraries >"$work/sound"
    grep -q SDL2 "$work/sound" && break
    sleep 0.1
done
echo "after the first sound: $(wc -l <"$work/sound") libraries, $(comm -13 "$work/start" \
    "$work/sound" | wc -l) more"
comm -13 "$work/start" "$work/sound" | tr '\n' ' ' | fold -s -w 78 | sed 's/^/  /'
echo
