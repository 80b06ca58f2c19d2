#!/usr/bin/env bash
# Cost follows the work: the time of -merge, -restor and -add follows the
# bytes they move, not the size of the other WAD.
#  - the PWAD fixed (8 MB), the main WAD Freedoom's IWAD and then one five
#    times larger (the IWAD with large lumps added; its directory stays far
#    below 256 MB): target for -merge at most 1.2 times the time with the IWAD;
#  - the main WAD fixed (Freedoom's IWAD), the PWAD 4, 8 and 16 MB: the time
#    grows with the PWAD;
#  - the peak RSS of every command with the larger main WAD (limit 8 MB), with
#    its floor: what /bin/true and lumpmix without a command take (the program
#    and the C library loaded, no WAD read).
# Medians of several runs; -merge and -restor take turns on the same file,
# which -restor gives back byte for byte each time.
# LUMPMIX=path measures another build of the program.
set -euo pipefail
cd "$(dirname "$0")/.."
lumpmix=${LUMPMIX:-$PWD/build/lumpmix/lumpmix}
[ -x "$lumpmix" ] || scripts/build.sh release >/dev/null
source bench/lib/lumpmix-bench.sh
iwad=/usr/share/games/doom/freedoom2.wad
runs=${RUNS:-5}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export DOOMWADDIR=.

# The IWAD with `count` lumps of its own size appended (zero bytes, so that
# they are raw lumps), the directory moved behind them.
grow_iwad() {
    python3 - "$iwad" "$1" "$2" <<'EOF'
import struct, sys
source, target, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
data = open(source, "rb").read()
entries, dir_offset = struct.unpack_from("<ii", data, 4)
directory = data[dir_offset:dir_offset + 16 * entries]
lump = len(data)
with open(target, "wb") as out:
    out.write(data[:dir_offset])
    starts = []
    for _ in range(count):
        starts.append(out.tell())
        out.write(bytes(lump))
    new_offset = out.tell()
    out.write(directory)
    for i, start in enumerate(starts):
        out.write(struct.pack("<ii8s", start, lump, b"BIGLUMP%d" % i))
    out.seek(0)
    out.write(struct.pack("<4sii", data[:4], entries + count, new_offset))
EOF
}

mkdir -p src
cp "$iwad" src/main1.wad
grow_iwad src/main5.wad 4
for size in 4 8 16; do make_pwad "src/p$size.wad" "$size"; done
mb() { echo $(($(stat -c %s "$1") / 1048576)); }

# The cases, each in a folder of its own: main WAD and PWAD.
cases=("main1 p8" "main5 p8" "main1 p4" "main1 p16")
for c in "${cases[@]}"; do
    set -- $c
    mkdir "$1-$2" && cp "src/$1.wad" "$1-$2/DOOM2.WAD"
done
declare -A merge_t restore_t add_t
# One turn of -add, -merge and -restor in a case's folder.
turn() {
    local dir=$1-$2
    cp "src/$2.wad" "$dir/IN.WAD" && rm -f "$dir/OUT.WAD" && sync
    add_t[$dir]+=" $(cd "$dir" && elapsed "$lumpmix" -v0 -add IN.WAD OUT.WAD)"
    merge_t[$dir]+=" $(cd "$dir" && elapsed "$lumpmix" -v0 -merge IN.WAD)"
    rm "$dir/IN.WAD" && sync
    restore_t[$dir]+=" $(cd "$dir" && elapsed "$lumpmix" -v0 -restor)"
}
# The cases take turns, so that a busy moment of the machine falls on all.
for _ in $(seq "$runs"); do
    for c in "${cases[@]}"; do
        turn $c
    done
done
for c in "${cases[@]}"; do
    set -- $c
    cmp -s "$1-$2/DOOM2.WAD" "src/$1.wad" || { echo "-restor did not give back $1" >&2; exit 1; }
done
# The three medians of a case.
medians() {
    # shellcheck disable=SC2086
    echo "$(median ${merge_t[$1]}) $(median ${restore_t[$1]}) $(median ${add_t[$1]})"
}

header() { printf '%-34s %9s %9s %9s\n' "$1" "-merge s" "-restor s" "-add s"; }
line() { printf '%-34s %9.3f %9.3f %9.3f\n' "$1" $2; }

echo "PWAD fixed at $(mb src/p8.wad) MB, main WAD growing (median of $runs runs):"
header "main WAD"
read -r m1 r1 a1 <<<"$(medians main1-p8)"
line "$(mb src/main1.wad) MB (Freedoom's IWAD)" "$m1 $r1 $a1"
read -r m5 r5 a5 <<<"$(medians main5-p8)"
line "$(mb src/main5.wad) MB (5 times larger)" "$m5 $r5 $a5"
printf '%-34s %9s %9s %9s   (target for -merge: at most 1.2)\n' "ratio larger / IWAD" \
    "$(ratio "$m5" "$m1")" "$(ratio "$r5" "$r1")" "$(ratio "$a5" "$a1")"

echo
echo "main WAD fixed at $(mb src/main1.wad) MB (Freedoom's IWAD), PWAD growing:"
header "PWAD"
for size in 4 8 16; do
    line "$size MB" "$(medians "main1-p$size")"
done

echo
echo "peak RSS of every command, main WAD of $(mb src/main5.wad) MB, PWAD of $(mb src/p8.wad) MB (limit 8192 KB):"
rm -rf r && mkdir r && cp src/main5.wad r/DOOM2.WAD && cp src/p8.wad r/IN.WAD
(cd r && "$lumpmix" -v0 -flats -add IN.WAD FLATS.WAD >/dev/null)
cp r/FLATS.WAD r/JOIN.WAD
rss() { printf '  %-30s %8s KB\n' "$*" "$(cd r && peak_kb "$lumpmix" -v0 "$@")"; }
printf '  %-30s %8s KB\n' "(floor) /bin/true" "$(peak_kb /bin/true)"
printf '  %-30s %8s KB\n' "(floor) lumpmix, no command" "$(cd r && peak_kb "$lumpmix")"
rss -wadir
rss -wadir IN.WAD
rss -add IN.WAD OUT.WAD
rss -append FLATS.WAD
rss -join JOIN.WAD IN.WAD
rss -restor JOIN.WAD
rss -restor FLATS.WAD
rss -merge IN.WAD
rm r/IN.WAD
rss -restor
