#!/usr/bin/env bash
# Sets up the machine, builds both programs and runs the main jobs on the
# bundled defaults: quandrel opens its editor on the demo game (a stand-in
# executable whose tables come from Freedoom, made into ./demo/ when it is not
# there yet); without a terminal it shows its batch mode instead by saving a
# patch of the demo's tables. lumpmix lists Freedoom's IWAD.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
scripts/build.sh release >/dev/null
[ -f demo/doom2.exe ] || build/quandrel/make_demo_game demo
if [ -t 0 ] && [ -t 1 ]; then
    (cd demo && ../build/quandrel/quandrel)
else
    rm -f demo/patches/demo.qvr
    (cd demo && ../build/quandrel/quandrel -save demo.qvr </dev/null)
fi
# The demo game holds Freedoom's IWAD as doom2.wad, a main WAD name lumpmix looks for.
build/lumpmix/lumpmix -doom demo -wadir
