#!/usr/bin/env bash
# lumpmix's combining and restore commands against plain file operations on
# the same bytes, measured side by side in one run (median of several runs),
# with the peak memory of every command.
#
#   -merge of a PWAD of P bytes into a copy of the largest Freedoom IWAD
#          against `cat PWAD >> copy` (and against the same followed by `sync`,
#          since -merge puts its data on the disk before switching the header)
#   -add   against `cp` of as many bytes as it writes
#   -restor against `truncate` of the merged copy
set -euo pipefail
cd "$(dirname "$0")/.."
lumpmix=$PWD/build/lumpmix/lumpmix
[ -x "$lumpmix" ] || scripts/build.sh release >/dev/null
iwad=/usr/share/games/doom/freedoom2.wad
runs=${RUNS:-5}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Seconds taken by a command, as a decimal.
seconds() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", (b - a) / 1e9 }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }

# A 32-bit little-endian number as four bytes.
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }

# A PWAD of `count` lumps of one MiB of random data each.
make_pwad() {
    local file=$1 count=$2 lump=1048576 i
    {
        printf 'PWAD'; printf "$(le32 "$count")$(le32 $((12 + count * lump)))"
        head -c $((count * lump)) /dev/urandom
        for i in $(seq 0 $((count - 1))); do
            printf "$(le32 $((12 + i * lump)))$(le32 $lump)"; printf 'BIG%05d' "$i"
        done
    } > "$file"
}

mkdir -p src && cp "$iwad" src/DOOM2.WAD
printf 'PWAD' > src/one.wad; printf "$(le32 1)$(le32 12)$(le32 0)$(le32 0)MIXEMPTY" >> src/one.wad
# Real data for -add, -append and -join: the IWAD's flats copied out by -add.
(cd src && DOOMWADDIR=. "$lumpmix" -v0 -flats -add one.wad flats.wad >/dev/null)
make_pwad src/p8.wad 8
make_pwad src/p16.wad 16

printf '%-46s %10s %10s %7s %12s\n' "operation" "lumpmix s" "plain s" "ratio" "peak RSS KB"
for pwad in src/p8.wad src/p16.wad; do
    size=$(stat -c %s "$pwad")
    merge_times=() cat_times=() sync_times=() restore_times=() truncate_times=()
    for _ in $(seq "$runs"); do
        rm -rf m c && mkdir m c
        cp "$iwad" m/DOOM2.WAD && cp "$iwad" c/DOOM2.WAD && cp "$pwad" m/in.wad
        sync
        merge_times+=("$(cd m && DOOMWADDIR=. seconds "$lumpmix" -v0 -merge in.wad)")
        cat_times+=("$(seconds sh -c "cat '$pwad' >> c/DOOM2.WAD")")
        cp "$iwad" c/DOOM2.WAD && sync
        sync_times+=("$(seconds sh -c "cat '$pwad' >> c/DOOM2.WAD && sync c/DOOM2.WAD")")
        cp m/DOOM2.WAD c/merged.wad && rm m/in.wad && sync
        restore_times+=("$(cd m && DOOMWADDIR=. seconds "$lumpmix" -v0 -restor)")
        truncate_times+=("$(seconds truncate -s "$(stat -c %s "$iwad")" c/merged.wad)")
    done
    merge=$(printf '%s\n' "${merge_times[@]}" | median)
    plain=$(printf '%s\n' "${cat_times[@]}" | median)
    synced=$(printf '%s\n' "${sync_times[@]}" | median)
    restore=$(printf '%s\n' "${restore_times[@]}" | median)
    trunc=$(printf '%s\n' "${truncate_times[@]}" | median)
    rm -rf m && mkdir m && cp "$iwad" m/DOOM2.WAD && cp "$pwad" m/in.wad
    rss=$(cd m && DOOMWADDIR=. peak_kb "$lumpmix" -v0 -merge in.wad)
    rm m/in.wad
    rss_restore=$(cd m && DOOMWADDIR=. peak_kb "$lumpmix" -v0 -restor)
    label="-merge P=$((size / 1048576)) MB"
    printf '%-46s %10.3f %10.3f %7s %12s\n' "$label vs cat" "$merge" "$plain" "$(ratio "$merge" "$plain")" "$rss"
    printf '%-46s %10.3f %10.3f %7s %12s\n' "$label vs cat+sync" "$merge" "$synced" "$(ratio "$merge" "$synced")" "$rss"
    printf '%-46s %10.3f %10.3f %7s %12s\n' "-restor (after $label) vs truncate" "$restore" "$trunc" "$(ratio "$restore" "$trunc")" "$rss_restore"
done

add_times=() cp_times=()
for _ in $(seq "$runs"); do
    rm -f src/out.wad src/copy.wad
    add_times+=("$(cd src && DOOMWADDIR=. seconds "$lumpmix" -v0 -add one.wad out.wad)")
    cp_times+=("$(seconds cp src/out.wad src/copy.wad)")
done
add=$(printf '%s\n' "${add_times[@]}" | median)
copy=$(printf '%s\n' "${cp_times[@]}" | median)
rm -f src/out.wad
rss=$(cd src && DOOMWADDIR=. peak_kb "$lumpmix" -v0 -add one.wad out.wad)
printf '%-46s %10.3f %10.3f %7s %12s\n' "-add ($(($(stat -c %s src/out.wad) / 1048576)) MB) vs cp" "$add" "$copy" "$(ratio "$add" "$copy")" "$rss"

for cmd in append join; do
    rm -rf j && mkdir j && cp "$iwad" j/DOOM2.WAD && cp src/flats.wad j/a.wad && cp src/one.wad j/b.wad
    if [ "$cmd" = append ]; then args=(-append a.wad); else args=(-join a.wad b.wad); fi
    rss=$(cd j && DOOMWADDIR=. peak_kb "$lumpmix" -v0 "${args[@]}")
    printf '%-46s %10s %10s %7s %12s\n' "-$cmd" "" "" "" "$rss"
done
echo "peak RSS limit: 16384 KB"
