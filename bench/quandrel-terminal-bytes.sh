#!/usr/bin/env bash
# Bytes the editor's terminal front end sends to a pseudo-terminal: moving a
# list highlight by one row against a full repaint of the 80 x 50 screen.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/bench/terminal_bytes ] || scripts/build.sh release >/dev/null
build/bench/terminal_bytes
