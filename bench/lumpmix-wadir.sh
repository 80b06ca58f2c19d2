#!/usr/bin/env bash
# -wadir on Freedoom's IWADs, measured side by side with reading the file once:
#  - time: median of several runs of `lumpmix -wadir` against `cat FILE > /dev/null`
#    on the largest IWAD (target: at most 0.5), the contenders taking turns;
#    with the floor any program meets here: lumpmix started without a command
#    (loading the program and its libraries, printing its banner) and /bin/true;
#  - memory: peak RSS of -wadir on both IWADs against their sizes (the peak should not
#    follow the size of the entries' data).
# LUMPMIX=path measures another build of the program.
set -euo pipefail
cd "$(dirname "$0")/.."
lumpmix=${LUMPMIX:-$PWD/build/lumpmix/lumpmix}
[ -x "$lumpmix" ] || scripts/build.sh release >/dev/null
source bench/lib/lumpmix-bench.sh
freedoom=${FREEDOOM_DIR:-/usr/share/games/doom}
runs=${RUNS:-21}

iwads=("$freedoom"/freedoom1.wad "$freedoom"/freedoom2.wad)
largest=$(ls -S "${iwads[@]}" | head -n 1)

game=$(mktemp -d)
trap 'rm -rf "$game"' EXIT
ln -s "$largest" "$game/DOOM.WAD"
export DOOMWADDIR=$game

cat "$largest" >/dev/null # warm the page cache for both contenders
cat_t=() wadir_t=() start_t=() true_t=()
for _ in $(seq "$runs"); do
    cat_t+=("$(elapsed cat "$largest")")
    wadir_t+=("$(elapsed "$lumpmix" -v0 -wadir)")
    start_t+=("$(elapsed "$lumpmix" -v0)")
    true_t+=("$(elapsed /bin/true)")
done
cat_s=$(median "${cat_t[@]}")
printf 'time on %s (%d bytes), median of %d runs:\n' "$(basename "$largest")" "$(stat -c %s "$largest")" "$runs"
printf '  %-26s %8.2f ms\n' "cat FILE > /dev/null" "$(awk -v s="$cat_s" 'BEGIN { print s * 1000 }')"
for pair in "lumpmix -wadir:${wadir_t[*]}" "lumpmix (no command):${start_t[*]}" "/bin/true:${true_t[*]}"; do
    # shellcheck disable=SC2086
    s=$(median ${pair#*:})
    printf '  %-26s %8.2f ms   ratio to cat %5s\n' "${pair%%:*}" "$(awk -v s="$s" 'BEGIN { print s * 1000 }')" "$(ratio "$s" "$cat_s")"
done
echo "  (target: -wadir at most 0.5 of cat)"
printf '  lumpmix (no command) against /bin/true: ratio %s (target at most 1.3; bench/start-up.sh)\n' \
    "$(ratio "$(median "${start_t[@]}")" "$(median "${true_t[@]}")")"

# Processor time (user + system) of the same runs in one batch each: unlike wall
# time it does not count waiting for a processor on a busy machine.
cpu() { /usr/bin/time -f '%U %S' bash -c "$1" 2>&1 >/dev/null | tail -n 1 | awk '{ print $1 + $2 }'; }
export lumpmix largest runs
cat_cpu=$(cpu 'for i in $(seq "$runs"); do cat "$largest"; done')
wadir_cpu=$(cpu 'for i in $(seq "$runs"); do "$lumpmix" -v0 -wadir; done')
printf 'processor time of the %d runs:\n' "$runs"
printf '  cat FILE > /dev/null   %8.2f s\n' "$cat_cpu"
printf '  lumpmix -wadir         %8.2f s\n' "$wadir_cpu"
printf '  ratio wadir/cat        %8.2f\n' "$(ratio "$wadir_cpu" "$cat_cpu")"

echo "peak memory of -wadir:"
for iwad in "${iwads[@]}"; do
    rm -f "$game/DOOM.WAD"
    ln -s "$iwad" "$game/DOOM.WAD"
    rss_kb=$(peak_kb "$lumpmix" -v0 -wadir)
    cat_kb=$(peak_kb cat "$iwad")
    size_kb=$(($(stat -c %s "$iwad") / 1024))
    printf '  %-14s file %7d KB   peak RSS: lumpmix %6d KB, cat %6d KB   ratio RSS/file %.3f\n' \
        "$(basename "$iwad")" "$size_kb" "$rss_kb" "$cat_kb" "$(ratio "$rss_kb" "$size_kb")"
done
