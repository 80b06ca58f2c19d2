#!/usr/bin/env bash
# -wadir on Freedoom's IWADs, measured side by side with reading the file once:
#  - time: median of several runs of `lumpmix -wadir` against `cat FILE > /dev/null`
#    on the largest IWAD (ratio at most 1.0 expected);
#  - memory: peak RSS of -wadir on both IWADs against their sizes (the peak should not
#    follow the size of the entries' data).
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/lumpmix/lumpmix ] || scripts/build.sh release >/dev/null
lumpmix=$PWD/build/lumpmix/lumpmix
freedoom=${FREEDOOM_DIR:-/usr/share/games/doom}
runs=${RUNS:-15}

iwads=("$freedoom"/freedoom1.wad "$freedoom"/freedoom2.wad)
largest=$(ls -S "${iwads[@]}" | head -n 1)

game=$(mktemp -d)
trap 'rm -rf "$game"' EXIT
ln -s "$largest" "$game/DOOM.WAD"

now() { date +%s%N; }
div() { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

cat "$largest" >/dev/null # warm the page cache for both contenders
: >"$game/cat.ns"
: >"$game/wadir.ns"
for _ in $(seq "$runs"); do
    t0=$(now); cat "$largest" >/dev/null; t1=$(now)
    echo $((t1 - t0)) >>"$game/cat.ns"
    t0=$(now); DOOMWADDIR=$game "$lumpmix" -v0 -wadir >/dev/null; t1=$(now)
    echo $((t1 - t0)) >>"$game/wadir.ns"
done
cat_ns=$(median <"$game/cat.ns")
wadir_ns=$(median <"$game/wadir.ns")
printf 'time on %s (%d bytes), median of %d runs:\n' "$(basename "$largest")" "$(stat -c %s "$largest")" "$runs"
printf '  cat FILE > /dev/null   %8.2f ms\n' "$(div "$cat_ns" 1000000)"
printf '  lumpmix -wadir         %8.2f ms\n' "$(div "$wadir_ns" 1000000)"
printf '  ratio wadir/cat        %8.2f   (target: at most 1.0)\n' "$(div "$wadir_ns" "$cat_ns")"

# Processor time (user + system) of the same runs in one batch each: unlike wall
# time it does not count waiting for a processor on a busy machine.
cpu() { /usr/bin/time -f '%U %S' bash -c "$1" 2>&1 >/dev/null | tail -n 1 | awk '{ print $1 + $2 }'; }
export lumpmix game largest runs
cat_cpu=$(cpu 'for i in $(seq "$runs"); do cat "$largest"; done')
wadir_cpu=$(cpu 'for i in $(seq "$runs"); do DOOMWADDIR=$game "$lumpmix" -v0 -wadir; done')
printf 'processor time of the %d runs:\n' "$runs"
printf '  cat FILE > /dev/null   %8.2f s\n' "$cat_cpu"
printf '  lumpmix -wadir         %8.2f s\n' "$wadir_cpu"
printf '  ratio wadir/cat        %8.2f\n' "$(div "$wadir_cpu" "$cat_cpu")"

echo "peak memory of -wadir:"
for iwad in "${iwads[@]}"; do
    rm -f "$game/DOOM.WAD"
    ln -s "$iwad" "$game/DOOM.WAD"
    rss_kb=$(DOOMWADDIR=$game /usr/bin/time -f %M "$lumpmix" -v0 -wadir 2>&1 >/dev/null | tail -n 1)
    cat_kb=$(/usr/bin/time -f %M cat "$iwad" 2>&1 >/dev/null | tail -n 1)
    size_kb=$(($(stat -c %s "$iwad") / 1024))
    printf '  %-14s file %7d KB   peak RSS: lumpmix %6d KB, cat %6d KB   ratio RSS/file %.3f\n' \
        "$(basename "$iwad")" "$size_kb" "$rss_kb" "$cat_kb" "$(div "$rss_kb" "$size_kb")"
done
