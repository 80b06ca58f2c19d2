// Measures the previews' latency on the demo game, run in its directory:
// from the Space key to the first sample handed to the audio device, and
// from the Space key to the imp's picture written to a terminal (a
// pseudo-terminal of its own, so nothing reaches the caller's screen) of
// cols x rows cells of 10 x 20 pixels, in character cells, with the kitty
// graphics protocol and in sixels. Each picture time comes with its floor: the time the
// same number of bytes takes to go to the same terminal in one write.
//
// Usage: preview_latency [runs [cols rows]]   (in the demo game's directory)

#include "platform/console/frontend.h"
#include "platform/console/keyboard.h"
#include "platform/console/platform.h"
#include "platform/console/video.h"
#include "platform/frontends/term_picture.h"
#include "platform/frontends/terminal.h"
#include "platform/pc/audio_out.h"
#include "preview/picture_preview.h"
#include "preview/sound_preview.h"
#include "startup/find_game.h"
#include "startup/read_settings.h"
#include "tables/game_tables.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <pty.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The keys of one measurement: Space (its time noted), then, when the program
// waits again, Esc (the time it waited noted: the picture has been sent).
FrontEnd timedFrontEnd;
const FrontEnd* terminal = nullptr;
Clock::time_point spacePressed;
Clock::time_point waitedAgain;
bool spaceGiven = false;
std::atomic<long> bytesRead{0};
long bytesAtSpace = 0;
TermPictureBox shownBox; // the box of the picture on the screen when Esc came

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
    if (!spaceGiven) {
        spaceGiven = true;
        bytesAtSpace = Settle();
        spacePressed = Clock::now();
        *key = PcKey{' ', 0};
    } else {
        waitedAgain = Clock::now();
        shownBox = TermPictureBounds(VideoFrameBuffer());
        *key = PcKey{KeyEsc, 0};
    }
    return true;
}

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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
            spaceGiven = false;
            KeyRead();
            ShowFramePicture(imp);
            way.times.push_back(Milliseconds(waitedAgain - spacePressed));
            // The editor's screen is drawn again only at the next key.
            way.bytes = Settle() - bytesAtSpace;
            const std::string same(static_cast<size_t>(way.bytes), 'x');
            Settle();
            const Clock::time_point start = Clock::now();
            if (::write(slave, same.data(), same.size()) != static_cast<ssize_t>(same.size())) {
                return 1;
            }
            way.floors.push_back(Milliseconds(Clock::now() - start));
        }

        spaceGiven = false;
        KeyRead();
        PlayFrameSound(1);
        const double ms = Milliseconds(AudioOutLastQueued() - spacePressed);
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
