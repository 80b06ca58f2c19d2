// Measures the previews' latency on the demo game, run in its directory:
// from the Space key to the first sample handed to the audio device, and
// from the Space key to the imp's picture written to a terminal (a
// pseudo-terminal of its own, so nothing reaches the caller's screen) of
// 160 x 100 cells of 10 x 20 pixels, in character cells and with the kitty
// graphics protocol.
//
// Usage: preview_latency [runs]   (in the demo game's directory)

#include "platform/console/frontend.h"
#include "platform/console/keyboard.h"
#include "platform/console/platform.h"
#include "platform/console/video.h"
#include "platform/frontends/terminal.h"
#include "platform/pc/audio_out.h"
#include "preview/picture_preview.h"
#include "preview/sound_preview.h"
#include "startup/find_game.h"
#include "startup/read_settings.h"
#include "tables/game_tables.h"

#include <algorithm>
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

bool TimedReadKey(bool wait, PcKey* key) {
    if (!wait) {
        return false; // nobody touches the keyboard during a sound
    }
    if (!spaceGiven) {
        spaceGiven = true;
        spacePressed = Clock::now();
        *key = PcKey{' ', 0};
    } else {
        waitedAgain = Clock::now();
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

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_col = 160;
    size.ws_row = 100;
    size.ws_xpixel = 160 * 10;
    size.ws_ypixel = 100 * 20;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        std::perror("openpty");
        return 1;
    }
    std::thread([master] {
        char sink[65536];
        while (::read(master, sink, sizeof sink) > 0) {
        }
    }).detach();
    PlatformSelectFrontEnd(&TerminalFrontEnd());
    TerminalUseStreams(::fdopen(slave, "w"), ::fdopen(::dup(slave), "r"), "xterm-256color");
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
    std::vector<double> cells;
    std::vector<double> kitty;
    std::vector<double> sound;
    double firstSound = 0;
    for (int run = 0; run < runs; ++run) {
        for (auto [mode, times] : {std::pair{"cells", &cells}, std::pair{"kitty", &kitty}}) {
            ::setenv("QUANDREL_GRAPHICS", mode, 1);
            spaceGiven = false;
            KeyRead();
            ShowFramePicture(imp);
            times->push_back(Milliseconds(waitedAgain - spacePressed));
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

    constexpr double Target = 50.0;
    const double pictureMs = Median(cells);
    const double kittyMs = Median(kitty);
    const double soundMs = runs > 1 ? Median(sound) : firstSound;
    std::printf("Space to picture on the terminal, half blocks (chafa): %.2f ms (median of %d), "
                "target %.0f ms, ratio %.3f\n",
                pictureMs, runs, Target, pictureMs / Target);
    std::printf("Space to picture on the terminal, kitty graphics (chafa): %.2f ms (median of %d), "
                "ratio to half blocks %.2f\n",
                kittyMs, runs, kittyMs / pictureMs);
    std::printf("Space to first sample at the audio device: %.2f ms (median of later sounds), "
                "first sound with driver set-up %.2f ms, target %.0f ms, ratio %.3f\n",
                soundMs, firstSound, Target, soundMs / Target);
    std::fflush(stdout);
    std::_Exit(pictureMs < Target && soundMs < Target ? 0 : 1);
}
