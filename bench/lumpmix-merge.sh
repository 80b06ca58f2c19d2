#!/usr/bin/env bash
# lumpmix's combining and restore commands against plain file operations on
# the same bytes, measured side by side in one run (median of several runs,
# the contenders taking turns), with the peak memory of every command.
#
#   -merge  of a PWAD of P bytes into a copy of the largest Freedoom IWAD
#           against `cat PWAD >> copy` then `sync` of the copy (-merge puts
#           its data on the disk before it switches the header), and against
#           `cat` alone
#   -restor of that merged copy, the PWAD gone, against `truncate` of the copy
#           to its old length + writing the stored PWAD out + `sync` of both
#   -add    of the IWAD's flats and of 1000 lumps of 5000 bytes, against `cp`
#           of as many bytes as it writes + fsync of the copy and of its
#           folder (a new file is on the disk before it gets its name, and the
#           name is on the disk before -add ends), and against `cp` alone; and
#           its processor time against that of `cp` + `sync` (the wall times
#           are mostly the disk's; the processor time is what -add adds)
#
# LUMPMIX=path measures another build of the program.
set -euo pipefail
cd "$(dirname "$0")/.."
lumpmix=${LUMPMIX:-$PWD/build/lumpmix/lumpmix}
[ -x "$lumpmix" ] || scripts/build.sh release >/dev/null
iwad=/usr/share/games/doom/freedoom2.wad
runs=${RUNS:-7}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
source "$OLDPWD/bench/lib/lumpmix-bench.sh"

mkdir -p src && cp "$iwad" src/DOOM2.WAD
printf 'PWAD' > src/one.wad; printf "$(le32 1)$(le32 12)$(le32 0)$(le32 0)MIXEMPTY" >> src/one.wad
# Real data for -add, -append and -join: the IWAD's flats copied out by -add.
(cd src && DOOMWADDIR=. "$lumpmix" -v0 -flats -add one.wad flats.wad >/dev/null)
make_pwad src/p8.wad 8
make_pwad src/p16.wad 16
length=$(stat -c %s "$iwad")

printf '%-46s %10s %10s %7s %12s\n' "operation" "lumpmix s" "plain s" "ratio" "peak RSS KB"
for pwad in src/p8.wad src/p16.wad; do
    label="-merge P=$(($(stat -c %s "$pwad") / 1048576)) MB"
    rm -rf m c && mkdir m c
    cp "$iwad" m/DOOM2.WAD && cp "$iwad" c/DOOM2.WAD
    merge_t=() cat_t=() sync_t=() restore_t=() plain_restore_t=()
    for _ in $(seq "$runs"); do
        # -merge then -restor bring m/DOOM2.WAD back to the IWAD byte for byte.
        cp "$pwad" m/IN.WAD && sync
        merge_t+=("$(cd m && DOOMWADDIR=. elapsed "$lumpmix" -v0 -merge IN.WAD)")
        t0=$EPOCHREALTIME
        cat "$pwad" >> c/DOOM2.WAD
        cat_t+=("$(since "$t0")")
        truncate -s "$length" c/DOOM2.WAD && sync
        t0=$EPOCHREALTIME
        cat "$pwad" >> c/DOOM2.WAD
        sync c/DOOM2.WAD
        sync_t+=("$(since "$t0")")
        rm m/IN.WAD && sync
        restore_t+=("$(cd m && DOOMWADDIR=. elapsed "$lumpmix" -v0 -restor)")
        rm -f c/IN.WAD && sync
        t0=$EPOCHREALTIME
        truncate -s "$length" c/DOOM2.WAD
        cat "$pwad" > c/IN.WAD
        sync c/IN.WAD c/DOOM2.WAD
        plain_restore_t+=("$(since "$t0")")
    done
    cmp -s m/DOOM2.WAD "$iwad" || { echo "-restor did not give back the IWAD" >&2; exit 1; }
    cp "$pwad" m/IN.WAD
    rss=$(cd m && DOOMWADDIR=. peak_kb "$lumpmix" -v0 -merge IN.WAD)
    rm m/IN.WAD
    rss_restore=$(cd m && DOOMWADDIR=. peak_kb "$lumpmix" -v0 -restor)
    merge=$(median "${merge_t[@]}")
    row "$label vs cat+sync" "$merge" "$(median "${sync_t[@]}")" "$rss" "(target <= 1.1)"
    row "$label vs cat" "$merge" "$(median "${cat_t[@]}")" "$rss"
    row "-restor (after $label) vs truncate+write+sync" "$(median "${restore_t[@]}")" \
        "$(median "${plain_restore_t[@]}")" "$rss_restore" "(target <= 1.2)"
done

# -add of the IWAD's flats, and of a PWAD of 1000 lumps of 5000 bytes; the
# floor of each is `cp` of the bytes it writes and the flushes that make a new
# file durable: fsync of the copy and of its folder (`sync FILE FOLDER`).
make_small_lumps_pwad src/small.wad 1000 5000
for input in one.wad small.wad; do
    add_t=() cp_t=() cp_sync_t=() add_cpu=() cp_cpu=()
    for _ in $(seq "$runs"); do
        rm -f src/out.wad src/copy.wad && sync
        add_t+=("$(cd src && DOOMWADDIR=. elapsed "$lumpmix" -v0 -add "$input" out.wad)")
        sync
        rm -f src/out.wad && sync
        add_cpu+=("$(cd src && DOOMWADDIR=. cpu_seconds "$lumpmix" -v0 -add "$input" out.wad)")
        sync
        copy_cpu=$(cpu_seconds cp src/out.wad src/copy.wad)
        sync_cpu=$(cpu_seconds sync src/copy.wad src)
        cp_cpu+=("$(awk -v a="$copy_cpu" -v b="$sync_cpu" 'BEGIN { printf "%.4f", a + b }')")
        rm -f src/copy.wad && sync
        cp_t+=("$(elapsed cp src/out.wad src/copy.wad)")
        rm -f src/copy.wad && sync
        t0=$EPOCHREALTIME
        cp src/out.wad src/copy.wad
        sync src/copy.wad src
        cp_sync_t+=("$(since "$t0")")
    done
    add=$(median "${add_t[@]}")
    rm -f src/out.wad
    rss=$(cd src && DOOMWADDIR=. peak_kb "$lumpmix" -v0 -add "$input" out.wad)
    label="-add $input ($(($(stat -c %s src/out.wad) / 1024)) KB)"
    row "$label vs cp+fsync" "$add" "$(median "${cp_sync_t[@]}")" "$rss" "(target <= 1.2)"
    row "$label vs cp" "$add" "$(median "${cp_t[@]}")" "$rss"
    row "  processor s, -add vs cp+sync" "$(median "${add_cpu[@]}")" "$(median "${cp_cpu[@]}")" ""
    printf '%-46s %s\n' "  -add times (s)" "${add_t[*]}"
    printf '%-46s %s\n' "  cp+fsync times (s)" "${cp_sync_t[*]}"
done

for cmd in append join; do
    rm -rf j && mkdir j && cp "$iwad" j/DOOM2.WAD && cp src/flats.wad j/a.wad && cp src/one.wad j/b.wad
    if [ "$cmd" = append ]; then args=(-append a.wad); else args=(-join a.wad b.wad); fi
    rss=$(cd j && DOOMWADDIR=. peak_kb "$lumpmix" -v0 "${args[@]}")
    printf '%-46s %10s %10s %7s %12s\n' "-$cmd" "" "" "" "$rss"
done
# Every command keeps within 8 MB: its own blocks (directories, one entry's
# data, the 128 KB through which -add writes) are a small part of it; the
# pages of the mapped WADs that it looks at count as well, about 1 MB a WAD at
# most (a WAD is read through system calls beyond that). The floor is what
# starting a program takes: /bin/true, and lumpmix without a command.
printf 'peak RSS limit: 8192 KB; floor: /bin/true %s KB, lumpmix without a command %s KB\n' \
    "$(peak_kb /bin/true)" "$(peak_kb "$lumpmix")"
