#!/usr/bin/env bash
# Times "quandrel -save" on the demo game against "cat" of the demo's
# executable, in the same run, and prints the ratio. Start-up reads only the
# tables, so the ratio stays small and does not grow with the file.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/quandrel/quandrel ] || scripts/build.sh release >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/quandrel/make_demo_game "$work/demo" >/dev/null
quandrel=$(pwd)/build/quandrel/quandrel
runs=50

time_ns() { # command... : nanoseconds for $runs runs
    local start end
    start=$(date +%s%N)
    for _ in $(seq "$runs"); do "$@" >/dev/null </dev/null; done
    end=$(date +%s%N)
    echo $((end - start))
}
save() { (cd "$work/demo" && "$quandrel" -save bench.qvr && rm -f patches/bench.qvr); }

quandrel_ns=$(time_ns save)
cat_ns=$(time_ns cat "$work/demo/doom2.exe")
awk -v q="$quandrel_ns" -v c="$cat_ns" -v n="$runs" 'BEGIN {
    printf "quandrel -save: %8.2f ms per run\n", q / n / 1e6
    printf "cat doom2.exe:  %8.2f ms per run\n", c / n / 1e6
    printf "ratio quandrel/cat: %.2f\n", q / c
}'
