#!/usr/bin/env bash
# Configures and builds one build tree.  Usage: scripts/build.sh [release|sanitize|fuzz|clang]
#   release   optimised as a user's plain Release build with GCC, into build/
#   clang     the same with clang, into build-clang/
#   sanitize  AddressSanitizer and UndefinedBehaviorSanitizer, into build-sanitize/
#   fuzz      clang's libFuzzer targets of both programs, into build-fuzz/
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
case "$kind" in
    release) dir=build; flags=(-DCMAKE_BUILD_TYPE=Release) ;;
    sanitize) dir=build-sanitize; flags=(-DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON) ;;
    fuzz) dir=build-fuzz
          flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZ=ON -DCMAKE_CXX_COMPILER=clang++) ;;
    clang) dir=build-clang; flags=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++) ;;
    *) echo "usage: $0 [release|sanitize|fuzz|clang]" >&2; exit 2 ;;
esac
flags+=(-DWARNINGS_AS_ERRORS=ON)
# A compiler cache, when present, shares object files between build trees and
# checkouts of the same sources.
if command -v ccache >/dev/null 2>&1; then
    flags+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=1
fi
cmake -S . -B "$dir" "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)"
