#!/usr/bin/env bash
# What starting each program costs, side by side with starting /bin/true (a
# small C program: the floor of any start): lumpmix without a command (it
# prints its banner and usage) and quandrel --version, the contenders taking turns; medians of many runs, with the
# quartiles for a busy machine. Target: lumpmix at most 1.3 times /bin/true.
# LUMPMIX=path / QUANDREL=path measure other builds.
set -euo pipefail
cd "$(dirname "$0")/.."
lumpmix=${LUMPMIX:-$PWD/build/lumpmix/lumpmix}
quandrel=${QUANDREL:-$PWD/build/quandrel/quandrel}
[ -x "$lumpmix" ] && [ -x "$quandrel" ] || scripts/build.sh release >/dev/null
source bench/lib/lumpmix-bench.sh
runs=${RUNS:-101}

quartile() { # q (1..3) values...
    local q=$1
    shift
    printf '%s\n' "$@" | sort -g | awk -v q="$q" '{ v[NR] = $1 } END { print v[int(NR * q / 4) + 1] }'
}
true_t=() lumpmix_t=() quandrel_t=()
for _ in $(seq "$runs"); do
    true_t+=("$(elapsed /bin/true)")
    lumpmix_t+=("$(elapsed "$lumpmix")")
    quandrel_t+=("$(elapsed "$quandrel" --version)")
done
true_s=$(median "${true_t[@]}")
ms() { awk -v s="$1" 'BEGIN { printf "%.2f", s * 1000 }'; }
printf 'start-up, median of %d runs (quartiles), against /bin/true:\n' "$runs"
line() { # label target values...
    local label=$1 target=$2
    shift 2
    local s
    s=$(median "$@")
    printf '  %-26s %7s ms (%s-%s)   ratio %5s %s\n' "$label" "$(ms "$s")" \
        "$(ms "$(quartile 1 "$@")")" "$(ms "$(quartile 3 "$@")")" "$(ratio "$s" "$true_s")" "$target"
}
line "/bin/true (the floor)" "" "${true_t[@]}"
line "lumpmix (no command)" "(target at most 1.3)" "${lumpmix_t[@]}"
line "quandrel --version" "" "${quandrel_t[@]}"
printf 'shared libraries: lumpmix %s, quandrel %s\n' \
    "$(ldd "$lumpmix" | awk '$1 ~ /\.so/ { printf "%s ", $1 }')" \
    "$(ldd "$quandrel" | awk '$1 ~ /\.so/ { printf "%s ", $1 }')"
