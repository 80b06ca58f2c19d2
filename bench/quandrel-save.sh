#!/usr/bin/env bash
# Times "quandrel -save" on the demo game against "cat" of the demo's
# executable, run by turns in the same loop, and prints the medians and their
# ratio. Start-up reads only the tables, so the ratio stays small and does not
# grow with the file. Beside them, for where the time goes: a run that starts,
# reads the tables and stops at the command line (a mistyped option), and
# /bin/true (starting any program).
# Usage: bench/quandrel-save.sh [runs]   (default 41)
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/quandrel/quandrel ] || scripts/build.sh release >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/quandrel/make_demo_game "$work/demo" >/dev/null
quandrel=$(pwd)/build/quandrel/quandrel
runs=${1:-41}
cd "$work/demo"

microseconds() { # command... : appends the run's wall time to $work/<first word of $label>
    local start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 </dev/null || true
    local end=$EPOCHREALTIME
    echo $((${end/./} - ${start/./})) >>"$work/$label"
}
median() { sort -n "$work/$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for _ in $(seq "$runs"); do
    label=save microseconds "$quandrel" -save bench.qvr
    rm -f patches/bench.qvr
    label=cat microseconds cat doom2.exe
    label=start microseconds "$quandrel" -nosuchoption
    label=true microseconds /bin/true
done

save=$(median save)
cat=$(median cat)
awk -v s="$save" -v c="$cat" -v q="$(median start)" -v t="$(median true)" -v n="$runs" 'BEGIN {
    printf "medians of %d runs each, taken by turns\n", n
    printf "quandrel -save:             %7.2f ms\n", s / 1000
    printf "cat doom2.exe:              %7.2f ms\n", c / 1000
    printf "quandrel, start and tables: %7.2f ms\n", q / 1000
    printf "/bin/true:                  %7.2f ms\n", t / 1000
    printf "ratio quandrel -save / cat: %.2f\n", s / c
}'
