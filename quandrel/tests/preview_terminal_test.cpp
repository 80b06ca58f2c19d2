// quandrel on the demo game in a real terminal: a private tmux server runs
// the program; keys go in with send-keys, the screen comes back with
// capture-pane and what the program writes with pipe-pane.

#include "picture_check.h"
#include "shell_helpers.h"
#include "test_files.h"
#include "wad_builder.h"

#include "platform/console/video.h"
#include "platform/frontends/headless.h"
#include "preview/picture_draw.h"
#include "preview/wad_lookup.h"
#include "screen/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <unistd.h>

namespace {

// Space on a frame shows its picture as coloured half blocks; Esc brings the
// editor back repainted. Arguments: quandrel, the demo game's directory.
const char* const PreviewScript = R"SCRIPT(set -euo pipefail
quandrel=$1
game=$2

socket="quandrel-preview-$$"
tmux_() { timeout 10 tmux -L "$socket" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true' EXIT

# Waits until the check named by the arguments holds (polling, up to 30 s).
until_true() {
    for _ in $(seq 300); do
        if "$@"; then
            return 0
        fi
        sleep 0.1
    done
    echo "never true: $*"
    tmux_ capture-pane -p -t q
    return 1
}

shows() { tmux_ capture-pane -p -t q | grep -qE -- "$1"; }
screen_shows() { until_true shows "$1"; }

# Sends the keys (one word, split by tmux's names) and waits until the check
# that follows holds; it must not hold before, or the wait would prove nothing.
keys_until() {
    local keys=$1
    shift
    if "$@"; then
        echo "before $keys already true: $*"
        tmux_ capture-pane -p -t q
        return 1
    fi
    # shellcheck disable=SC2086
    tmux_ send-keys -t q $keys
    until_true "$@"
}

# The picture whole, in its palette: many colours of half blocks, and no text
# of the editor left. The terminal shows a large drawing in pieces, so these
# are waited for, not looked at once.
picture_shown() {
    local colours
    colours=$(tmux_ capture-pane -p -e -t q | grep -oE $'\e\\[[34]8;5;[0-9]+m' | sort -u | wc -l)
    [ "$colours" -ge 5 ] && shows "[▀▄]" && ! shows "Sprite"
}

about_gone() { ! shows "The Doom executable table editor"; }

# The frame list back, with no half block of the picture left.
list_back() {
    shows "Frame +Sprite +Bright +Next" && ! shows "[▀▄]"
}

# No sound device is needed here: SDL's dummy driver plays into nothing.
tmux_ new-session -d -s q -x 80 -y 50 \
    "cd '$game' && env TERM=tmux-256color LANG=C.UTF-8 SDL_AUDIODRIVER=dummy '$quandrel'; sleep 60"
screen_shows "The Doom executable table editor" # the about box the editor opens with
keys_until F10 about_gone
keys_until F3 shows "Frame +Sprite +Bright +Next"
keys_until "Down Space" picture_shown # frame 1
keys_until Escape list_back
tmux_ send-keys -t q Escape
echo "picture shown and editor repainted"
)SCRIPT";

TEST(PreviewInTerminal, SpaceShowsThePictureAndEscRepaintsTheEditor) {
    const TempDir scratch;
    std::string output;
    ASSERT_EQ(RunProgram(std::string(QUANDREL_TOOLS_DIR) + "/make_demo_game",
                         {scratch / "game", std::string(FREEDOOM_DIR) + "/freedoom2.wad"},
                         scratch.Path().string(), output),
              0)
        << output;
    const std::string script = PreviewScript;
    WriteFileBytes(scratch / "preview.sh", std::vector<uint8_t>(script.begin(), script.end()));
    EXPECT_EQ(RunProgram("/bin/bash", {scratch / "preview.sh", QUANDREL_BINARY, scratch / "game"},
                         scratch.Path().string(), output),
              0)
        << output;
}

// The imp's picture (its first unless `lump` names another) as the preview
// draws it on the graphics screen.
RgbImage ImpOnTheGraphicsScreen(const char* lump = "TROOA") {
    std::FILE* wad = std::fopen(FreedoomWad().c_str(), "rb");
    EXPECT_NE(wad, nullptr);
    WadEntry entry;
    std::vector<uint8_t> palette(768, 0);
    HeadlessStart("");
    VideoSetMode(VideoGraphics);
    ClearVga();
    if (wad != nullptr && LookupLump("PLAYPAL", wad, entry)) {
        const std::vector<uint8_t> playpal = *ReadLumpBytes(wad, entry, 768);
        std::transform(playpal.begin(), playpal.end(), palette.begin(),
                       [](uint8_t v) { return static_cast<uint8_t>(v / 4); });
    }
    if (wad != nullptr && LookupLump(lump, wad, entry)) {
        DrawPictureBytes(*ReadLumpBytes(wad, entry));
    }
    if (wad != nullptr) {
        std::fclose(wad);
    }
    const RgbImage image = FrameImage(VideoFrameBuffer(), palette);
    HeadlessStart("");
    return image;
}

// The largest whole-number scale at which the imp's box (its pixels with a
// margin of 2) fits width x height terminal pixels.
int LargestScale(const RgbImage& frame, int width, int height) {
    int left = frame.width, top = frame.height, right = -1, bottom = -1;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            if (frame.At(x, y) != frame.At(0, 0)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return std::min(width / (right - left + 5), height / (bottom - top + 5));
}

class PictureInTerminal : public ::testing::Test {
  protected:
    void SetUp() override {
        tmux_.base = "quandrel-picture-" + std::to_string(::getpid());
        std::string log;
        ASSERT_EQ(RunProgram(std::string(QUANDREL_TOOLS_DIR) + "/make_demo_game",
                             {dir_ / "game", FreedoomWad().string()}, dir_.Path().string(), log),
                  0)
            << log;
    }
    void TearDown() override { tmux_.Kill(); }

    std::string Tmux(const std::string& arguments) { return tmux_.Run(arguments); }
    std::string Screen() { return Tmux("capture-pane -p -t q"); }
    void KeysUntil(const std::string& keys, const std::string& text, const std::string& gone = "") {
        ASSERT_TRUE(tmux_.KeysUntil("q", keys, text, gone));
    }

    // Starts the editor in a terminal of cols x rows with the environment
    // `env` and goes to the imp's first frame on the thing editor.
    void StartAtTheImp(int cols, int rows, const std::string& env) {
        tmux_.Fresh();
        Tmux("new-session -d -s q -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
             " \"cd " + dir_ / "game" + " && env TERM=tmux-256color LANG=C.UTF-8 " + env +
             " SDL_AUDIODRIVER=dummy " + QUANDREL_BINARY + "; sleep 60\"");
        const std::string about = "The Doom executable table editor";
        ASSERT_TRUE(WaitFor([&] { return Screen().find(about) != std::string::npos; })) << Screen();
        KeysUntil("F10", "Thing Name: Player", about);
        KeysUntil("PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn", "Thing Name: Imp",
                  "Thing Name: Player");
    }

    // Moves to the imp's first normal frame (the field's value was shown
    // already: the keys go in order, so the picture the next key shows is
    // the proof) and shows its picture.
    void ShowTheImp() { Tmux("send-keys -t q Right Right Space"); }

    TempDir dir_;
    TmuxServer tmux_;
};

// In character cells every VGA pixel of the imp is a block of s x s half
// cells of its exact colour, at the largest scale s that fits.
TEST_F(PictureInTerminal, CellsShowTheImpPixelForPixelAtTheLargestScale) {
    const RgbImage imp = ImpOnTheGraphicsScreen();
    for (const auto& size : {std::pair{80, 50}, std::pair{160, 140}}) {
        const int cols = size.first;
        const int rows = size.second;
        SCOPED_TRACE(std::to_string(cols) + " x " + std::to_string(rows));
        StartAtTheImp(cols, rows, "COLORTERM=truecolor");
        ShowTheImp();
        // The terminal shows the picture in pieces: wait for all of it.
        int scale = 0;
        const auto shown = [&] {
            const std::string capture = Tmux("capture-pane -p -e -N -t q");
            return Screen().find("Thing") == std::string::npos &&
                   ShowsFrameExactly(KnownPart(HalfBlockPixels(capture, cols, rows)), imp, &scale);
        };
        WaitFor([&] { return static_cast<bool>(shown()); });
        EXPECT_TRUE(shown());
        EXPECT_EQ(scale, LargestScale(imp, cols, 2 * rows));
        KeysUntil("Escape", "Thing Name: Imp");
    }
}

// A picture shown when the terminal is resized is drawn again at the largest
// scale of the new size, and the keys still go to the preview.
TEST_F(PictureInTerminal, AResizeDrawsThePictureAgainAtTheNewSize) {
    const RgbImage imp = ImpOnTheGraphicsScreen();
    StartAtTheImp(80, 50, "COLORTERM=truecolor");
    ShowTheImp();
    const auto shownAt = [&](int cols, int rows) {
        int scale = 0;
        const std::string capture = Tmux("capture-pane -p -e -N -t q");
        return Screen().find("Thing") == std::string::npos &&
               ShowsFrameExactly(KnownPart(HalfBlockPixels(capture, cols, rows)), imp, &scale) &&
               scale == LargestScale(imp, cols, 2 * rows);
    };
    ASSERT_TRUE(WaitFor([&] { return shownAt(80, 50); }));
    ASSERT_NE(LargestScale(imp, 80, 100), LargestScale(imp, 160, 140));
    EXPECT_TRUE(StepUntil([&] { Tmux("resize-window -t q -x 160 -y 70"); },
                          [&] { return shownAt(160, 70); }, "after a resize to 160 x 70 the imp",
                          [&] { return Screen(); }));
    KeysUntil("Escape", "Thing Name: Imp");
}

// Space steps through the imp's frames in character cells: each frame is
// drawn exactly at the first one's scale, each VGA pixel where it stood (at
// 80 x 50 every frame fits where the first one stands).
TEST_F(PictureInTerminal, CellsSpaceHoldsTheImpStillThroughItsFrames) {
    const int cols = 80;
    const int rows = 50;
    StartAtTheImp(cols, rows, "COLORTERM=truecolor QUANDREL_GRAPHICS=cells");
    // Where the terminal shows a frame: its scale and where its pixel (0, 0)
    // stands. Cells whose colours the capture does not tell are the
    // background the screen was cleared to, so that places are counted from
    // the terminal's first cell.
    struct Place {
        int scale = 0, x0 = 0, y0 = 0;
    };
    const auto shows = [&](const RgbImage& frame, Place* place) {
        RgbImage shown = HalfBlockPixels(Tmux("capture-pane -p -e -N -t q"), cols, rows);
        std::replace(shown.pixels.begin(), shown.pixels.end(), int32_t{-1}, frame.At(0, 0));
        return Screen().find("Thing") == std::string::npos &&
               ShowsFrameExactly(shown, frame, &place->scale, &place->x0, &place->y0);
    };
    const RgbImage firstFrame = ImpOnTheGraphicsScreen("TROOA");
    Place first;
    ShowTheImp();
    ASSERT_TRUE(WaitFor([&] { return static_cast<bool>(shows(firstFrame, &first)); })) << Screen();
    EXPECT_EQ(first.scale, LargestScale(firstFrame, cols, 2 * rows));
    for (const char* lump : {"TROOB", "TROOC"}) {
        SCOPED_TRACE(lump);
        const RgbImage frame = ImpOnTheGraphicsScreen(lump);
        Place place;
        ASSERT_TRUE(StepUntil([&] { Tmux("send-keys -t q Space"); },
                              [&] { return static_cast<bool>(shows(frame, &place)); },
                              std::string("after Space ") + lump, [&] { return Screen(); }));
        EXPECT_EQ(std::tuple(place.scale, place.x0, place.y0),
                  std::tuple(first.scale, first.x0, first.y0));
    }
    KeysUntil("Escape", "Thing Name: Imp");
}

// Through the kitty graphics protocol the image sent is the imp's box at a
// whole-number scale, pixel for pixel, and it is deleted when the preview ends.
TEST_F(PictureInTerminal, KittyImageIsTheImpPixelForPixelAndIsDeletedAfterwards) {
    StartAtTheImp(80, 50, "QUANDREL_GRAPHICS=kitty");
    const std::string sent = dir_ / "sent";
    Tmux("pipe-pane -O -t q 'cat >> " + sent + "'");
    ShowTheImp();
    // The image's last piece is marked m=0.
    ASSERT_TRUE(WaitFor([&] { return ReadFile(sent).find("m=0;") != std::string::npos; }));
    ASSERT_TRUE(StepUntil([&] { Tmux("send-keys -t q Escape"); },
                          [&] {
                              const std::string output = ReadFile(sent);
                              return output.find("\x1b_Ga=d", output.rfind("m=0;")) !=
                                     std::string::npos;
                          },
                          "after Escape the image deleted", [&] { return Screen(); }));
    const std::vector<RgbImage> images = KittyImages(ReadFile(sent));
    ASSERT_EQ(images.size(), 1u);
    int scale = 0;
    EXPECT_TRUE(ShowsFrameExactly(images[0], ImpOnTheGraphicsScreen(), &scale));
    EXPECT_GE(scale, 2);
}

// Space steps through the imp's frames: each picture goes over the last
// one as kitty images (the whole picture, or just the cells that changed),
// and what the terminal then shows is the frame's picture pixel for pixel.
TEST_F(PictureInTerminal, KittySpaceDrawsEachFrameOverTheLastPixelForPixel) {
    StartAtTheImp(80, 50, "COLORTERM=truecolor QUANDREL_GRAPHICS=kitty");
    const std::string sent = dir_ / "sent";
    Tmux("pipe-pane -O -t q 'cat >> " + sent + "'");
    const auto images = [&] { return KittyImages(ReadFile(sent)).size(); };
    ShowTheImp();
    ASSERT_TRUE(WaitFor([&] { return images() == 1; }));
    for (const size_t count : {2u, 3u}) {
        ASSERT_TRUE(
            StepUntil([&] { Tmux("send-keys -t q Space"); }, [&] { return images() == count; },
                      "after Space image " + std::to_string(count), [&] { return Screen(); }));
    }
    // The cell size the editor took: the first image is its cells in pixels.
    const std::string output = ReadFile(sent);
    const size_t start = output.find("\x1b_Ga=T");
    ASSERT_NE(start, std::string::npos);
    const std::vector<RgbImage> shown = KittyImages(output);
    const auto key = [&](const std::string& name) {
        const size_t at = output.find("," + name + "=", start);
        return std::stoi(output.substr(at + name.size() + 2));
    };
    const TerminalGeometry terminal{80, 50, shown[0].width / key("c"), shown[0].height / key("r")};
    int scale = 0;
    EXPECT_TRUE(ShowsFrameExactly(PlayGraphics(output, terminal).pixels,
                                  ImpOnTheGraphicsScreen("TROOC"), &scale));
    EXPECT_GE(scale, 2);
    KeysUntil("Escape", "Thing Name: Imp");
}

} // namespace
