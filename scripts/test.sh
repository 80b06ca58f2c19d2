#!/usr/bin/env bash
# Builds both programs three times (optimised with GCC and with clang, and with
# AddressSanitizer and UndefinedBehaviorSanitizer), runs every test in those
# builds, runs every fuzz target for a short while in a fourth build (clang's
# libFuzzer) and checks the formatting of the sources and the layers of the
# include graph.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== formatting"
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if [ ${#sources[@]} -gt 0 ]; then
    clang-format --dry-run -Werror "${sources[@]}"
fi

echo "== include layers"
python3 scripts/check-includes.py

status=0
for kind in release clang sanitize fuzz; do
    echo "== build: $kind"
    scripts/build.sh "$kind"
    dir=build; [ "$kind" != release ] && dir=build-$kind
    echo "== tests: $kind"
    ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" || status=1
done
exit $status
