# What the lumpmix benchmarks share (sourced, not run).

# The seconds since a time taken from $EPOCHREALTIME (no process is started
# before the clock is read again).
since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.4f\n", b - a }'; }

# Runs a command, its output discarded, and prints the seconds it took.
elapsed() {
    local t0=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || true
    since "$t0"
}

# Runs a command, its output discarded, and prints the processor seconds
# (user and system) it used, to the microsecond.
cpu_seconds() {
    python3 -c 'import resource, subprocess, sys
def used():
    children = resource.getrusage(resource.RUSAGE_CHILDREN)
    return children.ru_utime + children.ru_stime
before = used()
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print("%.4f" % (used() - before))' "$@"
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }

# One line of a table: label, lumpmix's seconds, the plain operation's
# seconds, peak RSS, and a note.
row() {
    printf '%-46s %10.3f %10.3f %7s %12s %s\n' "$1" "$2" "$3" "$(ratio "$2" "$3")" "$4" "${5:-}"
}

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

# A PWAD of `count` lumps of `size` bytes of random data each.
make_small_lumps_pwad() {
    python3 - "$1" "$2" "$3" <<'PY'
import os, struct, sys
path, count, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
with open(path, "wb") as out:
    out.write(struct.pack("<4sii", b"PWAD", count, 12 + count * size))
    out.write(os.urandom(count * size))
    out.write(b"".join(struct.pack("<ii8s", 12 + i * size, size, b"L%07d" % i) for i in range(count)))
PY
}
