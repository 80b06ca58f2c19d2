#!/usr/bin/env bash
# Configures the sources with the tests switched off (BUILD_TESTING=OFF) and
# GoogleTest hidden from CMake, as a user's plain build of the programs alone:
# the configuration must succeed, make the three installed programs and hold
# no test.  Usage: scripts/check-build-without-tests.sh [cmake options...]
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! cmake -S "$source" -B "$work/build" -DBUILD_TESTING=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON "$@" >"$work/configure.log" 2>&1; then
    echo "FAIL: the build without tests does not configure:" >&2
    cat "$work/configure.log" >&2
    exit 1
fi
failures=0
for program in quandrel lumpmix make_demo_game; do
    if ! grep -q "^$program\b" <(cmake --build "$work/build" --target help 2>/dev/null |
        sed -e 's/^\.\.\. //' -e 's/:.*//'); then
        echo "FAIL: the build without tests does not make $program" >&2
        failures=$((failures + 1))
    fi
done
tests=$(ctest --test-dir "$work/build" -N | sed -n 's/^Total Tests: //p')
if [ "$tests" != 0 ]; then
    echo "FAIL: the build without tests holds ${tests:-unknown} tests" >&2
    failures=$((failures + 1))
fi
echo "build without tests: $failures failed"
[ "$failures" -eq 0 ]
