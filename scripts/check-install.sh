#!/usr/bin/env bash
# Installs a build tree into an empty temporary prefix and checks what a user
# gets there: the programs in bin/ and manual pages that man renders without a
# warning.  Usage: scripts/check-install.sh <build-dir> <version>
set -euo pipefail
build=${1:?usage: $0 <build-dir> <version>}
version=${2:?usage: $0 <build-dir> <version>}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >/dev/null

programs=(quandrel lumpmix make_demo_game)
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

echo "install: version $version, ${#programs[@]} programs, $failures failed"
[ "$failures" -eq 0 ]
