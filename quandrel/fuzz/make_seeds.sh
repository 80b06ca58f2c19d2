#!/usr/bin/env bash
# Writes the seed inputs of quandrel's fuzz targets, from Freedoom's lumps and
# the demo game: each target's seeds into <seeds-folder>/<target>/.
#
# Usage: make_seeds.sh <seeds-folder> <quandrel's build folder>
set -euo pipefail
seeds=${1:?usage: $0 <seeds-folder> <build-folder>}
build=$(cd "${2:?usage: $0 <seeds-folder> <build-folder>}" && pwd)
wad=${FREEDOOM_WAD:-/usr/share/games/doom/freedoom2.wad}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$seeds"/{settings,load_patch,text_names,picture,sound,wad_lookup}

# Single bytes and little-endian 32-bit numbers, written to standard output.
byte() { printf "\\$(printf '%03o' "$1")"; }
le32() { byte $(($1 & 255)); byte $(($1 >> 8 & 255)); byte $(($1 >> 16 & 255)); byte $(($1 >> 24 & 255)); }
# COUNT bytes of FILE from OFFSET on (to its end without COUNT).
part() {
    if [ $# -gt 2 ]; then
        dd if="$1" iflag=skip_bytes,count_bytes skip="$2" count="$3" status=none
    else
        dd if="$1" iflag=skip_bytes skip="$2" status=none
    fi
}

# The WAD's directory as lines "offset size name-word-1 name-word-2".
read -r count directory < <(od -An -t u4 -j 4 -N 8 "$wad")
part "$wad" "$directory" $((count * 16)) | od -An -v -w16 -t u4 > "$work/directory"

# The two 32-bit words an entry name is stored as.
name_words() {
    local name=$1 first=0 second=0 i c
    for ((i = 0; i < 8; i++)); do
        c=0
        ((i < ${#name})) && c=$(printf '%d' "'${name:i:1}")
        if ((i < 4)); then first=$((first | c << (8 * i))); else second=$((second | c << (8 * (i - 4)))); fi
    done
    echo "$first $second"
}

# The bytes of a lump (nothing when the WAD has no such lump), at most $2 of them.
lump() {
    local words offset size
    words=$(name_words "$1")
    read -r offset size < <(awk -v a="${words% *}" -v b="${words#* }" \
        '$3 == a && $4 == b { print $1, $2; found = 1; exit } END { if (!found) print 0, 0 }' \
        "$work/directory")
    ((size > 0)) || return 0
    part "$wad" "$offset" "$((size < ${2:-size} ? size : ${2:-size}))"
}

# Pictures: sprites and a few other graphics of the WAD, the small ones.
for name in TROOA1 POSSA1 SPOSA1 SARGA1 HEADA1 SKULA1 BAR1A0 CLIPA0 SHELA0 MEDIA0 STIMA0 \
    SOULA0 PUNGA0 PISGA0 SHTGA0 MISLA1 BAL1A0 PUFFA0 BLUDA0 ARM1A0 STFST00 M_SKULL1; do
    lump "$name" > "$work/picture"
    size=$(stat -c %s "$work/picture")
    if ((size > 0 && size <= 8192)); then
        cp "$work/picture" "$seeds/picture/$name.lmp"
    fi
done

# Sounds: whole short ones, and longer ones cut (their count then reaches past the lump).
for name in DSPISTOL DSSHOTGN DSITEMUP DSWPNUP DSDOROPN DSPOSIT1 DSPLPAIN DSOOF DSTELEPT DSNOWAY; do
    lump "$name" 4096 > "$seeds/sound/$name.lmp"
    [ -s "$seeds/sound/$name.lmp" ] || rm -f "$seeds/sound/$name.lmp"
done
{ printf '\x03\x00\x11\x2b'; le32 4; printf '\x80\xff\x00\x80'; } > "$seeds/sound/tiny.lmp"
{ printf '\x03\x00\x44\xac'; le32 300; head -c 300 /dev/zero | tr '\0' '\200'; } > "$seeds/sound/fast.lmp"

# Small WADs for the look-up: a prefix length and a limit, then the WAD.
small_wad() {
    local names=("$@") offset=12 data="" entries="" name bytes
    : > "$work/lumps"
    for name in "${names[@]}"; do
        lump "$name" 512 > "$work/one"
        bytes=$(stat -c %s "$work/one")
        cat "$work/one" >> "$work/lumps"
        entries+="$offset $bytes $name "
        offset=$((offset + bytes))
    done
    printf 'PWAD'
    le32 "${#names[@]}"
    le32 "$offset"
    cat "$work/lumps"
    set -- $entries
    while [ $# -gt 0 ]; do
        le32 "$1"
        le32 "$2"
        printf '%s' "$3"
        head -c $((8 - ${#3})) /dev/zero
        shift 3
    done
}
{ byte 7; byte 255; small_wad PLAYPAL TROOA1 DSPISTOL; } > "$seeds/wad_lookup/three.wad"
{ byte 2; byte 4; small_wad DSPISTOL DSSHOTGN; } > "$seeds/wad_lookup/sounds.wad"
{ byte 4; byte 16; small_wad TROOA1 TROOB1 TROOC1 TROOD1; } > "$seeds/wad_lookup/sprites.wad"

# The demo game: its settings, its default patch and its text block.
"$build/make_demo_game" "$work/demo" "$wad" > /dev/null
demo=$work/demo
patch=$demo/patches/normal20.qvr
cp "$demo/quandrel.ini" "$seeds/settings/demo.ini"
printf 'doomver = 1\nthingoff = 650512\nsoundoff = 618964\nframeoff = 623436\nspriteoff = 622884\nammooff = 612116\nweaponoff = 612148\ntextoff = 664104\n' \
    > "$seeds/settings/offsets.ini"
printf '# a comment\r\n\r\ndoomargs = -warp 1 1  -skill 4\r\ndoomsize = 700000\r\nsbaddress = 0x330\r\nsbirq = 5\r\nsbdma = 1\r\n' \
    > "$seeds/settings/dos-lines.ini"
printf 'doomver = 2\nthingoff = \nsbaddress = 2g0\n' > "$seeds/settings/refused.ini"

# Patches: the first byte picks the running release (version code in its low
# two bits, bit 2 for the command line).
with_release() { # with_release SELECTOR RELEASE-BYTE PATCH
    byte "$1"
    part "$3" 0 28
    byte "$2"
    part "$3" 29
}
with_release 2 20 "$patch" > "$seeds/load_patch/doom2-1666.qvr"
with_release 1 20 "$patch" > "$seeds/load_patch/doom2-patch-in-doom-1666.qvr"
with_release 7 20 "$patch" > "$seeds/load_patch/doom2-patch-in-doom2-17-command-line.qvr"
with_release 3 16 "$patch" > "$seeds/load_patch/doom-1666-patch-in-doom2-17.qvr"
{ byte 1; part "$patch" 0 40000; } > "$seeds/load_patch/short.qvr"
# A profile-0 patch, saved from the demo's executable cut to Doom 1.2's size.
mkdir -p "$work/old"
part "$demo/doom2.exe" 0 580391 > "$work/old/doom.exe"
ln -s "$wad" "$work/old/doom.wad"
(cd "$work/old" && "$build/quandrel" -save old.qvr > /dev/null)
{ byte 0; cat "$work/old/old.qvr"; } > "$seeds/load_patch/doom-12-format2.qvr"
{ byte 0; printf '\x0c\x01'; part "$work/old/old.qvr" 2 9288; } > "$seeds/load_patch/doom-12-format1.qvr"
{ byte 1; cat "$work/old/old.qvr"; } > "$seeds/load_patch/doom-12-converted.qvr"

# Text blocks and pointers: the profile, the block, then 32-bit values (the
# sprite pointers of the demo's patch, and its sound records).
{ byte 2; part "$patch" 44334; part "$patch" 43782 552; } > "$seeds/text_names/demo.bin"
{ byte 2; part "$patch" 44334 2048; } > "$seeds/text_names/short-block.bin"
{ byte 1; part "$patch" 44334; le32 0; part "$patch" 39930 720; } \
    > "$seeds/text_names/sounds.bin"
