#!/usr/bin/env bash
# Runs the tests that drive a real terminal (tmux), the mouse, pictures and
# child processes again and again while every core is kept busy, and prints
# each test that failed with how often. A test that waits for the wrong state
# or sleeps in place of waiting fails here sooner or later.
#   scripts/soak.sh [rounds] [build directory]     (default: 10 rounds, build)
# The build directory must be built already (scripts/build.sh). Exit code 1
# when any test failed in any round; the output of those rounds is kept.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-10}
dir=${2:-build}

# The suites that run tmux, the mouse, pictures, sounds or other programs;
# lumpmix's tests run lumpmix (or a piece of the test) as a child almost
# throughout. Parameterised suites carry a prefix ("Freedoom/").
tests='^([A-Za-z]+/)?(EditorTerminalTest|TerminalTest|TerminalWithoutATerminal|PreviewInTerminal'
tests+='|PictureInTerminal|EditorMouse|FramePreview|SoundFromEditor|DriverTest|RunGameTest'
tests+='|StartupTest|DemoGame[A-Za-z]*|PatchSaveFaultTest|DiskFaultTest|EntryListsTest'
tests+='|FaultInjectionTest|NewFileTest|FreedoomListing|HostileWads|HostileCommands'
tests+='|Identification|Listing|MessagesTest|RestoreTest|MainWadSearch|Shell|MergeTables'
tests+='|MergeIntegrationTest|PwadIntegrationTest|BrokenWadTest|WadFileTest|EngineJudge'
tests+='|ReadOnlyGameTest|DiffCommand|ConcurrentRunsTest|WadReadTest|Banner|WholeMerge[A-Za-z]*'
tests+='|RestoreTimeStamp)\.'

if ! command -v stress-ng >/dev/null 2>&1; then
    echo "soak: stress-ng is needed (scripts/setup.sh installs it)" >&2
    exit 2
fi
if [ ! -f "$dir/CTestTestfile.cmake" ]; then
    echo "soak: $dir holds no build (run scripts/build.sh first)" >&2
    exit 2
fi
count=$(ctest --test-dir "$dir" -N -R "$tests" | sed -n 's/^Total Tests: //p')
logs=$(mktemp -d /tmp/soak-XXXXXX)

# One worker on every core, for as long as the rounds take.
stress-ng --cpu "$(nproc)" --quiet &
stress=$!
stop_stress() {
    kill "$stress" 2>/dev/null || true
    wait "$stress" 2>/dev/null || true
}
trap stop_stress EXIT

echo "soak: $rounds rounds of $count tests in $dir, stress-ng on $(nproc) cores"
declare -A failures=()
failed_rounds=0
for round in $(seq "$rounds"); do
    log="$logs/round-$round.txt"
    start=$SECONDS
    if ctest --test-dir "$dir" -R "$tests" -j "$(nproc)" --output-on-failure >"$log" 2>&1; then
        echo "round $round: passed ($((SECONDS - start)) s)"
        rm -f "$log"
        continue
    fi
    failed_rounds=$((failed_rounds + 1))
    # ctest lists the failures after this line as "<n> - <name> (<why>)".
    mapfile -t names < <(sed -n '/The following tests FAILED:/,$p' "$log" |
        sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \(.*\)$/\1/p')
    echo "round $round: ${#names[@]} failed ($((SECONDS - start)) s): ${names[*]}"
    for name in "${names[@]}"; do
        failures[$name]=$((${failures[$name]:-0} + 1))
    done
done

if [ "$failed_rounds" -eq 0 ]; then
    echo "soak: no failure in $rounds rounds"
    rmdir "$logs"
    exit 0
fi
echo "soak: failures in $failed_rounds of $rounds rounds (times failed, test):"
for name in "${!failures[@]}"; do
    printf '%6d  %s\n' "${failures[$name]}" "$name"
done | sort -rn
echo "soak: the output of those rounds is in $logs"
exit 1
