#!/usr/bin/env bash
# Sets up the machine, builds both programs and runs the main jobs on the
# bundled defaults: quandrel works on the demo game (a stand-in executable
# whose tables come from Freedoom, made into ./demo/) and shows its batch mode
# by saving a patch of the demo's tables; lumpmix lists Freedoom's IWAD.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
scripts/build.sh release >/dev/null
build/quandrel/make_demo_game demo
rm -f demo/patches/demo.qvr
(cd demo && ../build/quandrel/quandrel -save demo.qvr </dev/null)
build/lumpmix/lumpmix -wadir /usr/share/games/doom/freedoom2.wad
