#!/usr/bin/env bash
# Installs a build tree into an empty temporary prefix and checks what a user
# gets there: the programs in bin/, manual pages that man renders without a
# warning, and programs that answer --help, -h and --version on standard output
# with exit code 0, before anything else and without touching the current
# directory.  Usage: scripts/check-install.sh <build-dir> <program>=<version>...
# (each program installed to bin/, with the version its --version prints).
set -euo pipefail
usage="usage: $0 <build-dir> <program>=<version>..."
build=${1:?$usage}
shift
[ "$#" -gt 0 ] || { echo "$usage" >&2; exit 2; }
declare -A versions
programs=()
for pair in "$@"; do
    programs+=("${pair%%=*}")
    versions[${pair%%=*}]=${pair#*=}
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >/dev/null

for program in "${programs[@]}"; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
    page=$prefix/share/man/man1/$program.1
    if [ ! -f "$page" ]; then
        fail "share/man/man1/$program.1 is not installed"
        continue
    fi
    # man itself exits 0 on troff's warnings: they are caught on standard error.
    if ! MANWIDTH=80 man --warnings -l "$page" >"$work/page.txt" 2>"$work/page.err"; then
        fail "man cannot render $program.1"
    elif [ -s "$work/page.err" ]; then
        fail "man warns on $program.1: $(cat "$work/page.err")"
    elif ! grep -q "^NAME" "$work/page.txt" || ! grep -q "^EXIT STATUS" "$work/page.txt"; then
        fail "$program.1 renders without its NAME or EXIT STATUS section"
    fi
done

# A folder with no game in it and settings that would stop quandrel at once.
here=$work/here
mkdir "$here"
printf 'no such setting here\n' >"$here/quandrel.ini"
before=$(ls -lA --time-style=+%s.%N "$here")
for program in "${programs[@]}"; do
    for option in --help -h --version; do
        what="$program $option"
        status=0
        (cd "$here" && env -u DOOMWADDIR "$prefix/bin/$program" "$option" \
            </dev/null >"$work/out" 2>"$work/err") || status=$?
        first=$(head -n 1 "$work/out")
        if [ "$status" -ne 0 ]; then
            fail "$what exits with $status"
        elif [ -s "$work/err" ]; then
            fail "$what writes to standard error: $(cat "$work/err")"
        elif [ "$option" = --version ] &&
            [ "$(cat "$work/out")" != "$program ${versions[$program]}" ]; then
            fail "$what prints '$(cat "$work/out")', not '$program ${versions[$program]}'"
        elif [ "$option" != --version ] && [[ "$first" != "Usage: $program "* ]]; then
            fail "$what begins with '$first', not with its usage line"
        fi
        if [ "$(ls -lA --time-style=+%s.%N "$here")" != "$before" ]; then
            fail "$what changed the current directory"
        fi
    done
    # An answer that cannot be written is no answer.
    if "$prefix/bin/$program" --version >/dev/full 2>/dev/null; then
        fail "$program --version reports success on a full standard output"
    fi
done

echo "install: $*, ${#programs[@]} programs, $failures failed"
[ "$failures" -eq 0 ]
