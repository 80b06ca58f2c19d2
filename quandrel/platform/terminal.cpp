#include "platform/terminal.h"

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

void TakeDisplay() {}

void Present() {}

// Before the display is taken a key is one byte of standard input, read
// without echo when it is a terminal; the end of input answers Esc.
bool ReadKey(bool wait, PcKey* key) {
    std::fflush(stdout);
    if (!wait) {
        return false;
    }
    termios saved{};
    const bool isTerminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (isTerminal) {
        termios raw = saved;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    unsigned char byte = 0;
    const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (isTerminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    }
    *key = PcKey{got == 1 ? byte : static_cast<uint8_t>(KeyEsc), 0};
    return true;
}

void StreamWrite(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void StreamMoveBack(int) {}

void StreamClearEol() {}

void Suspend() {}

void Resume() {}

constexpr FrontEnd kTerminal = {TakeDisplay,    Present,        ReadKey, StreamWrite,
                                StreamMoveBack, StreamClearEol, Suspend, Resume};

} // namespace

const FrontEnd& TerminalFrontEnd() {
    return kTerminal;
}
