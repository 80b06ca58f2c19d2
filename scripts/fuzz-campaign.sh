#!/usr/bin/env bash
# A longer fuzzing campaign over one program's fuzz targets (the fuzz tree of
# scripts/build.sh fuzz). Each target runs for the given time over its corpus
# in the build tree (kept between campaigns), its seeds and its regression
# inputs; afterwards the script prints, per target, the executions of this run,
# the executions of every campaign so far (kept in the build tree) and the
# findings (inputs that made the target fail, left in fuzz-artifacts/).
#
# Usage: scripts/fuzz-campaign.sh <lumpmix|quandrel> [seconds per target] [parallel runs] [name pattern]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:?usage: $0 <lumpmix|quandrel> [seconds] [parallel] [pattern]}
seconds=${2:-600}
parallel=${3:-1}
pattern=${4:-}
tree=build-fuzz/$program
[ -d "$tree" ] || { echo "Build the fuzz tree first: scripts/build.sh fuzz" >&2; exit 2; }

seeds=$tree/fuzz-seeds
# The build makes an empty folder per target: seeds are there only when a file is.
if [ -f "$program/fuzz/make_seeds.sh" ] && [ -z "$(find "$seeds" -type f -print -quit 2>/dev/null)" ]; then
    bash "$program/fuzz/make_seeds.sh" "$seeds" "$tree"
fi
mkdir -p "$tree/fuzz-artifacts" "$tree/fuzz-logs"
tally=$tree/fuzz-campaign.tsv
touch "$tally"

run_one() {
    local binary=$1 name
    name=$(basename "$binary" _fuzz)
    name=${name#"${program}_"}
    local inputs=("$tree/fuzz-corpus/$name" "$seeds/$name")
    [ -d "$program/fuzz/regressions/$name" ] && inputs+=("$program/fuzz/regressions/$name")
    mkdir -p "${inputs[@]:0:2}"
    nice -n 10 "$binary" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$tree/fuzz-artifacts/$name-" "${inputs[@]}" \
        > "$tree/fuzz-logs/$name.log" 2>&1 || true
}
export -f run_one
export program seconds tree seeds

mapfile -t binaries < <(find "$tree" -maxdepth 1 -name "${program}_*${pattern}*_fuzz" -type f -executable | sort)
[ ${#binaries[@]} -gt 0 ] || { echo "No fuzz targets found in $tree" >&2; exit 2; }
printf '%s\n' "${binaries[@]}" | xargs -P "$parallel" -I{} bash -c 'run_one {}'

printf '%-24s %15s %15s %9s\n' target "this run" "all campaigns" findings
for binary in "${binaries[@]}"; do
    name=$(basename "$binary" _fuzz)
    name=${name#"${program}_"}
    log=$tree/fuzz-logs/$name.log
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
    runs=${runs:-0}
    total=$(awk -v n="$name" '$1 == n { s += $2 } END { print s + 0 }' "$tally")
    total=$((total + runs))
    printf '%s\t%s\n' "$name" "$runs" >> "$tally"
    findings=$(find "$tree/fuzz-artifacts" -name "$name-*" -type f | wc -l)
    printf '%-24s %15s %15s %9s\n' "$name" "$runs" "$total" "$findings"
done
