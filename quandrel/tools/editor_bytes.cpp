// Runs the editor in a pseudo-terminal of 80 x 50 on a game directory and
// counts the bytes it sends for a cursor move on the frame list and on the
// thing editor against a screen switch; prints the figures and ratios.
// Usage: editor_bytes <quandrel> <game directory>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <string>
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

// Keys as xterm sends them in keypad mode.
const std::string Down = "\x1bOB";
const std::string F2 = "\x1bOQ";
const std::string F3 = "\x1bOR";
const std::string F9 = "\x1b[20~";

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <quandrel> <game directory>\n", argv[0]);
        return 2;
    }
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 50;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        std::perror("forkpty");
        return 1;
    }
    if (child == 0) {
        ::setenv("TERM", "xterm-256color", 1);
        ::setenv("LANG", "C.UTF-8", 1);
        ::unsetenv("COLORTERM");
        if (::chdir(argv[2]) != 0) {
            std::_Exit(127);
        }
        ::execl(argv[1], argv[1], static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    Drain();  // start-up and the first screen
    Send(F9); // closes the about box; a key without a command otherwise

    constexpr int moves = 20;
    constexpr int switches = 6;
    long switchBytes = 0;
    for (int i = 0; i < switches; ++i) {
        switchBytes += Send(i % 2 == 0 ? F3 : F2);
    }
    Send(F3);
    long frameBytes = 0;
    for (int i = 0; i < moves; ++i) {
        frameBytes += Send(Down);
    }
    Send(F2);
    long thingBytes = 0;
    for (int i = 0; i < moves; ++i) {
        thingBytes += Send(Down);
    }
    Send("\x1b"); // quit: nothing was changed
    int status = 0;
    for (int i = 0; i < 50 && ::waitpid(child, &status, WNOHANG) == 0; ++i) {
        Drain();
    }
    if (::waitpid(child, &status, WNOHANG) == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }

    const double perSwitch = static_cast<double>(switchBytes) / switches;
    const double perFrameMove = static_cast<double>(frameBytes) / moves;
    const double perThingMove = static_cast<double>(thingBytes) / moves;
    std::printf("screen switch (F2/F3):          %8.0f bytes\n", perSwitch);
    std::printf("Down on the frame list:         %8.0f bytes  ratio %.4f\n", perFrameMove,
                perFrameMove / perSwitch);
    std::printf("Down on the thing editor:       %8.0f bytes  ratio %.4f\n", perThingMove,
                perThingMove / perSwitch);
    std::printf("target: a cursor move at most 1/20 = 0.0500 of a screen switch\n");
    const bool met = perFrameMove * 20 <= perSwitch && perThingMove * 20 <= perSwitch;
    return met ? 0 : 1;
}
