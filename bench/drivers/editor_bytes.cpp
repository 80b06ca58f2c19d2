// Runs the editor in a pseudo-terminal on a game directory and counts the
// bytes it sends: at 80 x 50 for a cursor move on the frame list and on the
// thing editor against a screen switch; at 80 x 24, where the terminal shows
// a window onto the screen, for a move inside the window and for one that
// scrolls it by a row against a full repaint of the window. Prints the
// figures and ratios.
// Usage: editor_bytes <quandrel> <game directory>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int master = -1;

// Reads what the editor sends until it has been quiet for a while; the count
// of bytes read. Gives up after ten seconds so that a stuck editor ends the run.
long Drain() {
    long total = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    char buffer[8192];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, 300) <= 0) {
            break;
        }
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        total += got;
    }
    return total;
}

long Send(const std::string& keys) {
    if (::write(master, keys.data(), keys.size()) < 0) {
        std::perror("write");
    }
    return Drain();
}

// Bytes of `count` presses of a key.
long SendTimes(const std::string& key, int count) {
    long total = 0;
    for (int i = 0; i < count; ++i) {
        total += Send(key);
    }
    return total;
}

winsize Size(int cols, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(cols);
    size.ws_row = static_cast<unsigned short>(rows);
    return size;
}

// The editor gets a new terminal size as from a resized window; the bytes it
// sends to repaint.
long Resize(int cols, int rows) {
    const winsize size = Size(cols, rows);
    ::ioctl(master, TIOCSWINSZ, &size);
    return Drain();
}

// Keys as xterm sends them in keypad mode.
const std::string Down = "\x1bOB";
const std::string Home = "\x1bOH";
const std::string End = "\x1bOF";
const std::string F2 = "\x1bOQ";
const std::string F3 = "\x1bOR";
const std::string F9 = "\x1b[20~";

pid_t Start(const char* quandrel, const char* game, int cols, int rows) {
    winsize size = Size(cols, rows);
    const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        std::perror("forkpty");
        std::exit(1);
    }
    if (child == 0) {
        ::setenv("TERM", "xterm-256color", 1);
        ::setenv("LANG", "C.UTF-8", 1);
        ::unsetenv("COLORTERM");
        if (::chdir(game) != 0) {
            std::_Exit(127);
        }
        ::execl(quandrel, quandrel, static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    Drain();  // start-up and the first screen
    Send(F9); // closes the about box; a key without a command otherwise
    return child;
}

void Stop(pid_t child) {
    Send("\x1b"); // quit: nothing was changed
    int status = 0;
    for (int i = 0; i < 50 && ::waitpid(child, &status, WNOHANG) == 0; ++i) {
        Drain();
    }
    if (::waitpid(child, &status, WNOHANG) == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ::close(master);
}

// The whole screen at 80 x 50: moves against screen switches (target 1/20).
bool WholeScreen(const char* quandrel, const char* game) {
    const pid_t child = Start(quandrel, game, 80, 50);
    constexpr int moves = 20;
    constexpr int switches = 6;
    long switchBytes = 0;
    for (int i = 0; i < switches; ++i) {
        switchBytes += Send(i % 2 == 0 ? F3 : F2);
    }
    Send(F3);
    const long frameBytes = SendTimes(Down, moves);
    Send(F2);
    const long thingBytes = SendTimes(Down, moves);
    Stop(child);

    const double perSwitch = static_cast<double>(switchBytes) / switches;
    const double perFrameMove = static_cast<double>(frameBytes) / moves;
    const double perThingMove = static_cast<double>(thingBytes) / moves;
    std::printf("80 x 50, the whole screen\n");
    std::printf("  screen switch (F2/F3):          %8.0f bytes\n", perSwitch);
    std::printf("  Down on the frame list:         %8.0f bytes  ratio %.4f\n", perFrameMove,
                perFrameMove / perSwitch);
    std::printf("  Down on the thing editor:       %8.0f bytes  ratio %.4f\n", perThingMove,
                perThingMove / perSwitch);
    std::printf("  target: a cursor move at most 1/20 = 0.0500 of a screen switch\n");
    return perFrameMove * 20 <= perSwitch && perThingMove * 20 <= perSwitch;
}

// A window of 24 rows onto the screen: moves on the frame list against a full
// repaint of the window (targets 1/50 without scroll, 1/4 with a row of scroll).
bool Window(const char* quandrel, const char* game) {
    const pid_t child = Start(quandrel, game, 80, 24);
    Send(F3);
    // End then Home leave the list's first row (screen row 8) at the window's
    // top edge: 23 moves stay inside the window, the next 14 scroll it a row each.
    Send(End);
    Send(Home);
    constexpr int inside = 20;
    constexpr int scrolls = 12;
    const long insideBytes = SendTimes(Down, inside);
    SendTimes(Down, 23 - inside);
    const long scrollBytes = SendTimes(Down, scrolls);
    // A size change repaints every cell of the window.
    Resize(80, 23);
    const long fullBytes = Resize(80, 24);
    Stop(child);

    const double full = static_cast<double>(fullBytes);
    const double perInside = static_cast<double>(insideBytes) / inside;
    const double perScroll = static_cast<double>(scrollBytes) / scrolls;
    std::printf("80 x 24, a window onto the screen (frame list)\n");
    std::printf("  full repaint of the window:     %8.0f bytes\n", full);
    std::printf(
        "  Down inside the window:         %8.0f bytes  ratio %.4f (target 1/50 = 0.0200)\n",
        perInside, perInside / full);
    std::printf("  Down scrolling it one row:      %8.0f bytes  ratio %.4f (target 1/4 = 0.2500)\n",
                perScroll, perScroll / full);
    return perInside * 50 <= full && perScroll * 4 <= full;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <quandrel> <game directory>\n", argv[0]);
        return 2;
    }
    const bool whole = WholeScreen(argv[1], argv[2]);
    const bool window = Window(argv[1], argv[2]);
    return whole && window ? 0 : 1;
}
