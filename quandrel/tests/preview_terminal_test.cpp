// quandrel on the demo game in a real terminal: a private tmux server at
// 80 x 50 runs the program; keys go in with send-keys and the screen comes
// back with capture-pane.

#include "test_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Space on a frame shows its picture as coloured half blocks; Esc brings the
// editor back repainted. Arguments: quandrel, the demo game's directory.
const char* const PreviewScript = R"SCRIPT(set -euo pipefail
quandrel=$1
game=$2

socket="quandrel-preview-$$"
tmux_() { timeout 10 tmux -L "$socket" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true' EXIT

# Waits until the pane shows text matching the pattern (grep -E).
screen_shows() {
    for _ in $(seq 150); do
        if tmux_ capture-pane -p -t q | grep -qE -- "$1"; then
            return 0
        fi
        sleep 0.1
    done
    echo "the screen never showed: $1"
    tmux_ capture-pane -p -t q
    return 1
}

# No sound device is needed here: SDL's dummy driver plays into nothing.
tmux_ new-session -d -s q -x 80 -y 50 \
    "cd '$game' && env TERM=tmux-256color LANG=C.UTF-8 SDL_AUDIODRIVER=dummy '$quandrel'; sleep 60"
screen_shows "Thing Number"

tmux_ send-keys -t q F9 # closes the about box the editor may open with, or does nothing
tmux_ send-keys -t q F3
screen_shows "Frame +Sprite +Bright +Next"
tmux_ send-keys -t q Down Space # frame 1
screen_shows "▀"

# The picture in its palette: many colours of half blocks, and no text left.
colours=$(tmux_ capture-pane -p -e -t q | grep -oE $'\e\\[38;5;[0-9]+m' | sort -u | wc -l)
if [ "$colours" -lt 5 ]; then
    echo "the picture shows only $colours colours"
    exit 1
fi
if tmux_ capture-pane -p -t q | grep -q "Sprite"; then
    echo "text of the editor is still on the screen under the picture"
    exit 1
fi

tmux_ send-keys -t q Escape
screen_shows "Frame +Sprite +Bright +Next"
if tmux_ capture-pane -p -t q | grep -q "▀"; then
    echo "half blocks remain after the picture"
    tmux_ capture-pane -p -t q
    exit 1
fi
tmux_ send-keys -t q Escape
echo "picture shown and editor repainted"
)SCRIPT";

TEST(PreviewInTerminal, SpaceShowsThePictureAndEscRepaintsTheEditor) {
    const TempDir scratch;
    std::string output;
    ASSERT_EQ(RunProgram(std::string(QUANDREL_TOOLS_DIR) + "/make_demo_game",
                         {scratch / "game", std::string(FREEDOOM_DIR) + "/freedoom2.wad"},
                         scratch.path().string(), output),
              0)
        << output;
    const std::string script = PreviewScript;
    WriteFileBytes(scratch / "preview.sh", std::vector<uint8_t>(script.begin(), script.end()));
    EXPECT_EQ(RunProgram("/bin/bash", {scratch / "preview.sh", QUANDREL_BINARY, scratch / "game"},
                         scratch.path().string(), output),
              0)
        << output;
}

} // namespace
