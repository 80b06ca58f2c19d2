// Measures the previews' latency on the demo game, run in its directory:
// from the Space key to the first sample handed to the audio device, and
// from the Space key to the imp's picture written to a terminal (a
// pseudo-terminal of its own, so nothing reaches the caller's screen) of
// cols x rows cells of 10 x 20 pixels, in character cells, with the kitty
// graphics protocol and in sixels. Each picture time comes with its floor: the time the
// same number of bytes takes to go to the same terminal in one write. Then
// Space to the next frame of the imp and of a torch, which sends only what
// changed, beside the time and bytes of that frame's picture drawn whole; and
// a one-pixel change of the imp made as an update beside the same picture
// made whole, in each way; and the kitty picture made whole at each of
// zlib's levels, its processor time and bytes beside the editor's level.
//
// Usage: preview_latency [runs [cols rows]]   (in the demo game's directory)

#include "platform/console/frontend.h"
#include "platform/console/keyboard.h"
#include "platform/console/platform.h"
#include "platform/console/video.h"
#include "platform/frontends/term_kitty.h"
#include "platform/frontends/term_picture.h"
#include "platform/frontends/term_zlib.h"
#include "platform/frontends/terminal.h"
#include "platform/pc/audio_out.h"
#include "preview/picture_preview.h"
#include "preview/sound_preview.h"
#include "screen/item_names.h"
#include "startup/find_game.h"
#include "startup/read_settings.h"
#include "tables/game_tables.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <pty.h>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The keys of one measurement, given in order each time the program waits
// for one (Esc after the last): before each key is given the terminal has
// read everything written so far, and the time the program asked for it,
// the bytes read and the time it was given are noted. A step is what a key
// made the program write: from the key given to the next one asked for.
FrontEnd timedFrontEnd;
const FrontEnd* terminal = nullptr;
std::vector<uint8_t> script;
std::vector<Clock::time_point> asked;
std::vector<Clock::time_point> handed;
std::vector<long> bytesBefore;
std::atomic<long> bytesRead{0};
TermPictureBox shownBox;         // the box of the first picture on the screen
std::vector<uint8_t> shownFrame; // and its graphics screen and palette
std::vector<uint8_t> shownPalette;

// Waits until the terminal has read everything written so far.
long Settle() {
    long last = -1;
    while (bytesRead != last) {
        last = bytesRead;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return last;
}

bool TimedReadKey(bool wait, PcKey* key) {
    if (!wait) {
        return false; // nobody touches the keyboard during a sound
    }
    asked.push_back(Clock::now());
    if (asked.size() == 2 && shownFrame.empty()) {
        shownBox = TermPictureBounds(VideoFrameBuffer());
        shownFrame.assign(VideoFrameBuffer().begin(), VideoFrameBuffer().end());
        shownPalette.assign(VideoPalette().begin(), VideoPalette().end());
    }
    bytesBefore.push_back(Settle());
    handed.push_back(Clock::now());
    const size_t given = handed.size() - 1;
    *key = PcKey{given < script.size() ? script[given] : static_cast<uint8_t>(KeyEsc), 0};
    return true;
}

// Gives the keys to the program: the first to the editor, the others to the
// preview of `frame` that follows.
void RunKeys(std::vector<uint8_t> keys, int frame) {
    script = std::move(keys);
    asked.clear();
    handed.clear();
    bytesBefore.clear();
    KeyRead();
    ShowFramePicture(frame);
}

// The time and the bytes of step `k` of the last keys given.
double StepMilliseconds(size_t k);
long StepBytes(size_t k) {
    return bytesBefore[k + 1] - bytesBefore[k];
}

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The processor time this thread has taken so far.
double ProcessorMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double StepMilliseconds(size_t k) {
    return Milliseconds(asked[k + 1] - handed[k]);
}

const char* ModeLabel(TermPictureMode mode) {
    switch (mode) {
    case TermPictureMode::Kitty:
        return "kitty graphics";
    case TermPictureMode::Sixels:
        return "sixels";
    default:
        return "half blocks";
    }
}

} // namespace

// One way of showing pictures: its times, the bytes of one picture and the
// times of writing as many bytes at once.
struct Way {
    const char* graphics;
    const char* label;
    double target;
    std::vector<double> times;
    std::vector<double> floors;
    long bytes = 0;
    // Space to the next frame of each animation, and that frame's picture
    // drawn whole in a preview started at it.
    std::vector<double> updateTimes[2]{};
    long updateBytes[2]{};
    std::vector<double> wholeTimes[2]{};
    long wholeBytes[2]{};
};

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int cols = argc > 3 ? std::atoi(argv[2]) : 160;
    const int rows = argc > 3 ? std::atoi(argv[3]) : 100;
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_col = static_cast<unsigned short>(cols);
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_xpixel = static_cast<unsigned short>(cols * 10);
    size.ws_ypixel = static_cast<unsigned short>(rows * 20);
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        std::perror("openpty");
        return 1;
    }
    std::thread([master] {
        char sink[65536];
        ssize_t got = 0;
        while ((got = ::read(master, sink, sizeof sink)) > 0) {
            bytesRead += got;
        }
    }).detach();
    PlatformSelectFrontEnd(&TerminalFrontEnd());
    std::FILE* toTerminal = ::fdopen(slave, "w");
    TerminalUseStreams(toTerminal, ::fdopen(::dup(slave), "r"), "xterm-256color");
    terminal = &PlatformFrontEnd();
    timedFrontEnd = *terminal;
    timedFrontEnd.readKey = &TimedReadKey;
    PlatformSelectFrontEnd(&timedFrontEnd);
    // Start-up as the editor's: settings, the game found, its tables loaded.
    // Its messages go to the pseudo-terminal.
    char* startArgs[] = {argv[0], nullptr};
    if (!AllocateGameTables(Tables())) {
        return 1;
    }
    ReadSettings();
    if (!FindGame(1, startArgs).editorStarts) {
        std::fprintf(stderr, "run this in the demo game's directory\n");
        return 1;
    }
    VideoSetMode(VideoText50);
    VideoPresent();

    // The imp's first frame (the demo's thing 12).
    const int32_t imp = ThingValue(Tables(), 11, ThingField::normalFrame);
    // Animations stepped through with Space: the imp, whose two frames
    // differ almost everywhere, and the tall red torch, whose flame alone
    // moves. The measured Space is the third: by then the picture has
    // settled on a scale that every frame fits at.
    struct Animation {
        const char* name;
        int32_t first;
        int32_t measured; // the frame the third Space shows
    };
    int32_t torch = 0;
    for (int thing = 0; thing < 138 && torch == 0; ++thing) {
        const int32_t frame = ThingValue(Tables(), thing, ThingField::normalFrame);
        torch = FrameName(frame).rfind("TRED", 0) == 0 ? frame : 0;
    }
    Animation animations[] = {{"the imp", imp, imp}, {"a torch", torch, torch}};
    for (Animation& animation : animations) {
        animation.measured = animation.first;
        for (int step = 0; step < 3; ++step) {
            animation.measured = FrameValue(Tables(), animation.measured, FrameField::nextFrame);
        }
    }
    const bool large = cols >= 160;
    Way ways[] = {
        {"cells", "half blocks", large ? 25.0 : 10.0, {}, {}},
        {"kitty", "kitty graphics", 50.0, {}, {}},
        {"sixel", "sixels", 50.0, {}, {}},
    };
    std::vector<double> sound;
    double firstSound = 0;
    for (int run = 0; run < runs; ++run) {
        for (Way& way : ways) {
            ::setenv("QUANDREL_GRAPHICS", way.graphics, 1);
            for (size_t a = 0; a < std::size(animations); ++a) {
                RunKeys({' ', ' ', ' ', ' '}, animations[a].first);
                if (a == 0) {
                    way.times.push_back(StepMilliseconds(0));
                    way.bytes = StepBytes(0);
                    // The editor's screen is drawn again only at the next key.
                    const std::string same(static_cast<size_t>(way.bytes), 'x');
                    Settle();
                    const Clock::time_point start = Clock::now();
                    if (::write(slave, same.data(), same.size()) !=
                        static_cast<ssize_t>(same.size())) {
                        return 1;
                    }
                    way.floors.push_back(Milliseconds(Clock::now() - start));
                }
                way.updateTimes[a].push_back(StepMilliseconds(3));
                way.updateBytes[a] = StepBytes(3);
                RunKeys({' '}, animations[a].measured);
                way.wholeTimes[a].push_back(StepMilliseconds(0));
                way.wholeBytes[a] = StepBytes(0);
            }
        }

        script = {' '};
        asked.clear();
        handed.clear();
        bytesBefore.clear();
        KeyRead();
        PlayFrameSound(1);
        const double ms = Milliseconds(AudioOutLastQueued() - handed[0]);
        if (run == 0) {
            firstSound = ms; // includes detecting and setting up the card
        } else {
            sound.push_back(ms);
        }
    }
    AudioOutClose();
    VideoSetMode(VideoText25);
    VideoPresent();

    bool met = true;
    for (const Way& way : ways) {
        const double ms = Median(way.times);
        const double floor = Median(way.floors);
        std::printf("%d x %d, Space to picture, %-14s %8.2f ms (median of %d, range %.2f-%.2f), "
                    "target %.0f ms, ratio %.3f; floor (its %ld bytes in one write) %.2f ms, "
                    "ratio to floor %.2f\n",
                    cols, rows, way.label, ms, runs,
                    *std::min_element(way.times.begin(), way.times.end()),
                    *std::max_element(way.times.begin(), way.times.end()), way.target,
                    ms / way.target, way.bytes, floor, floor > 0 ? ms / floor : 0.0);
        met = met && ms <= way.target;
    }
    for (size_t a = 0; a < std::size(animations); ++a) {
        for (const Way& way : ways) {
            const std::vector<double>& times = way.updateTimes[a];
            const double update = Median(times);
            const double whole = Median(way.wholeTimes[a]);
            const long bytes = way.updateBytes[a];
            const long wholeBytes = way.wholeBytes[a];
            std::printf("%d x %d, Space to the next frame of %s, %-14s %8.2f ms (median of %d, "
                        "range %.2f-%.2f), %ld bytes; beside that frame drawn whole %.2f ms, %ld "
                        "bytes: ratio of time %.3f, of bytes %.3f\n",
                        cols, rows, animations[a].name, way.label, update, runs,
                        *std::min_element(times.begin(), times.end()),
                        *std::max_element(times.begin(), times.end()), bytes, whole, wholeBytes,
                        whole > 0 ? update / whole : 0.0,
                        wholeBytes > 0 ? static_cast<double>(bytes) / wholeBytes : 0.0);
        }
    }
    // A change of one pixel in the middle of the imp, sent over the imp's
    // picture, beside the changed picture sent whole; the output alone,
    // without a terminal.
    std::vector<uint8_t> changed = shownFrame;
    changed[static_cast<size_t>(shownBox.top + shownBox.height / 2) * VideoWidth +
            static_cast<size_t>(shownBox.left + shownBox.width / 2)] ^= 0x40;
    for (const TermPictureMode mode :
         {TermPictureMode::Cells, TermPictureMode::Kitty, TermPictureMode::Sixels}) {
        const TermPictureTarget target{mode, TermColoursDirect, cols, rows, 10, 20};
        std::vector<double> updateTimes;
        std::vector<double> wholeTimes;
        size_t updateBytes = 0;
        size_t wholeBytes = 0;
        for (int run = 0; run < runs; ++run) {
            TermPictureShown shown;
            TermRenderPicture(target, shownFrame, shownPalette, shown);
            Clock::time_point start = Clock::now();
            updateBytes = TermRenderPicture(target, changed, shownPalette, shown).size();
            updateTimes.push_back(Milliseconds(Clock::now() - start));
            TermPictureShown fresh;
            start = Clock::now();
            wholeBytes = TermRenderPicture(target, changed, shownPalette, fresh).size();
            wholeTimes.push_back(Milliseconds(Clock::now() - start));
        }
        const double update = Median(updateTimes);
        const double whole = Median(wholeTimes);
        std::printf("%d x %d, one pixel of the imp changed, %-14s %8.3f ms to make, %zu bytes; "
                    "beside that picture made whole %.3f ms, %zu bytes: ratio of time %.3f, of "
                    "bytes %.4f\n",
                    cols, rows, ModeLabel(mode), update, updateBytes, whole, wholeBytes,
                    whole > 0 ? update / whole : 0.0,
                    wholeBytes > 0 ? static_cast<double>(updateBytes) / wholeBytes : 0.0);
    }
    // The imp's kitty picture made whole at each of zlib's levels: the
    // processor time (a measure the other programs on the machine disturb
    // less than the clock's) and the bytes, each beside those at the level
    // the editor uses.
    struct LevelFigures {
        double ms;
        size_t bytes;
    };
    std::vector<LevelFigures> levels;
    const TermPictureTarget kittyTarget{
        TermPictureMode::Kitty, TermColoursDirect, cols, rows, 10, 20};
    for (int level = 1; level <= 9; ++level) {
        TermKittyUseZlibLevel(level);
        std::vector<double> times;
        size_t bytes = 0;
        for (int run = 0; run < runs; ++run) {
            TermPictureShown fresh;
            const double start = ProcessorMilliseconds();
            bytes = TermRenderPicture(kittyTarget, shownFrame, shownPalette, fresh).size();
            times.push_back(ProcessorMilliseconds() - start);
        }
        levels.push_back({Median(times), bytes});
    }
    TermKittyUseZlibLevel(TermZlibLevel);
    const LevelFigures& used = levels[TermZlibLevel - 1];
    for (size_t i = 0; i < levels.size(); ++i) {
        std::printf("%d x %d, kitty picture made whole at zlib level %zu %7.3f ms of processor "
                    "time, %7zu bytes; ratio to level %d (the editor's): of time %.3f, of bytes "
                    "%.3f\n",
                    cols, rows, i + 1, levels[i].ms, levels[i].bytes, TermZlibLevel,
                    used.ms > 0 ? levels[i].ms / used.ms : 0.0,
                    static_cast<double>(levels[i].bytes) / static_cast<double>(used.bytes));
    }
    // What the kitty image of the same cells took uncompressed (base64 of 32-bit RGBA).
    const TermPictureLayout layout = TermLayoutPicture(
        TermPictureTarget{TermPictureMode::Kitty, TermColoursDirect, cols, rows, 10, 20}, shownBox);
    const long raw = (static_cast<long>(layout.cols) * 10 * layout.rows * 20 * 4 + 2) / 3 * 4;
    const long kittyBytes = ways[1].bytes;
    std::printf("%d x %d, bytes of the kitty picture %ld; floor: the same image uncompressed "
                "(base64 of RGBA, as sent before) %ld bytes; ratio %.4f, target at most 0.05\n",
                cols, rows, kittyBytes, raw, static_cast<double>(kittyBytes) / raw);
    met = met && kittyBytes * 20 <= raw;
    const double soundMs = runs > 1 ? Median(sound) : firstSound;
    std::printf("Space to first sample at the audio device: %.2f ms (median of later sounds), "
                "first sound with driver set-up %.2f ms, target 50 ms, ratio %.3f\n",
                soundMs, firstSound, soundMs / 50.0);
    std::fflush(stdout);
    std::_Exit(met && soundMs < 50.0 ? 0 : 1);
}
