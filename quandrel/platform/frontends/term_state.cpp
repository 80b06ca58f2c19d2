#include "platform/frontends/term_state.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <curses.h>
#include <initializer_list>
#include <term.h>
#include <termios.h>
#include <unistd.h>

namespace {

// What a signal handler needs to give the terminal back: only plain data,
// written by async-signal-safe calls.
struct SavedTerminal {
    int fd = -1;
    termios modes{};
    char resetText[256] = {};
    size_t resetLength = 0;
    // Undoes the program's own changes; written before resetText.
    char undoText[256] = {};
    size_t undoLength = 0;
};

volatile sig_atomic_t gArmed = 0;
SavedTerminal gSaved;
SCREEN* gScreen = nullptr;

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                 SIGBUS, SIGFPE,  SIGILL, SIGABRT};

extern "C" void RestoreOnSignal(int signal) {
    if (gArmed) {
        gArmed = 0;
        if (gSaved.undoLength > 0) {
            (void)!::write(gSaved.fd, gSaved.undoText, gSaved.undoLength);
        }
        if (gSaved.resetLength > 0) {
            (void)!::write(gSaved.fd, gSaved.resetText, gSaved.resetLength);
        }
        ::tcsetattr(gSaved.fd, TCSANOW, &gSaved.modes);
    }
    // The handler was reset to the default: the signal now ends the program as usual.
    ::raise(signal);
}

void InstallHandlers() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    struct sigaction action {};
    action.sa_handler = RestoreOnSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : kFatalSignals) {
        sigaction(signal, &action, nullptr);
    }
}

// Arms the handlers with the modes of the terminal on fd as they are now.
bool Arm(int fd) {
    if (::tcgetattr(fd, &gSaved.modes) != 0) {
        return false;
    }
    gSaved.fd = fd;
    gSaved.resetLength = 0;
    InstallHandlers();
    gArmed = 1;
    return true;
}

void AppendCapability(const char* name) {
    const char* text = tigetstr(const_cast<char*>(name));
    if (text == nullptr || text == reinterpret_cast<const char*>(-1)) {
        return;
    }
    const size_t length = std::strlen(text);
    if (gSaved.resetLength + length < sizeof gSaved.resetText) {
        std::memcpy(gSaved.resetText + gSaved.resetLength, text, length);
        gSaved.resetLength += length;
    }
}

} // namespace

bool TermStateOpen(std::FILE* out, std::FILE* in, const char* type) {
    if (gScreen != nullptr) {
        return true;
    }
    const int fd = ::fileno(out);
    termios before{};
    if (::tcgetattr(fd, &before) != 0) {
        return false;
    }
    gScreen = newterm(type, out, in);
    if (gScreen == nullptr) {
        return false;
    }
    set_term(gScreen);
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    // Long enough for a key's escape sequence to arrive whole, short enough to feel immediate.
    set_escdelay(25);
    // A PC keyboard has no flow control: Ctrl-S and Ctrl-Q are keys, never a
    // frozen screen. Ctrl-Z is the editor's undo key, never a suspended
    // editor (Ctrl-C stays an interrupt).
    termios modes{};
    if (::tcgetattr(fd, &modes) == 0) {
        modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
        modes.c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VDSUSP
        modes.c_cc[VDSUSP] = _POSIX_VDISABLE; // Ctrl-Y, the redo key, where it suspends
#endif
        ::tcsetattr(fd, TCSANOW, &modes);
        def_prog_mode();
    }
    Arm(fd);
    gSaved.modes = before;
    // What endwin would send: leave the full-screen mode, show the cursor, plain colours.
    // The screen is cleared first, as on a normal end (TermStateClose).
    for (const char* capability : {"rmkx", "sgr0", "cnorm", "clear", "rmcup"}) {
        AppendCapability(capability);
    }
    return true;
}

void TermStateAddReset(std::string_view text) {
    const std::string_view kept(gSaved.undoText, gSaved.undoLength);
    if (text.empty() || kept.find(text) != std::string_view::npos ||
        gSaved.undoLength + text.size() > sizeof gSaved.undoText) {
        return;
    }
    // Filled before it counts, so that a signal meanwhile writes only whole text.
    std::memcpy(gSaved.undoText + gSaved.undoLength, text.data(), text.size());
    gSaved.undoLength += text.size();
}

void TermStateClose() {
    if (gScreen == nullptr) {
        return;
    }
    gArmed = 0;
    if (gSaved.undoLength > 0) {
        std::fflush(nullptr);
        (void)!::write(gSaved.fd, gSaved.undoText, gSaved.undoLength);
        gSaved.undoLength = 0;
    }
    // A terminal that gives back a screen smaller than it has now (tmux, after
    // the window grew) keeps the rows below it as the program drew them.
    wclear(stdscr);
    wrefresh(stdscr);
    endwin();
    ::tcsetattr(gSaved.fd, TCSANOW, &gSaved.modes);
    delscreen(gScreen);
    gScreen = nullptr;
}

void TermStateSuspend() {
    if (gScreen != nullptr) {
        gArmed = 0;
        endwin();
    }
}

void TermStateResume() {
    if (gScreen != nullptr) {
        reset_prog_mode();
        gArmed = 1;
    }
}

int TermStateReadByte(int fd) {
    const bool terminal = ::isatty(fd) && Arm(fd);
    if (terminal) {
        termios raw = gSaved.modes;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        ::tcsetattr(fd, TCSANOW, &raw);
    }
    unsigned char byte = 0;
    ssize_t got;
    do {
        got = ::read(fd, &byte, 1);
    } while (got < 0 && errno == EINTR);
    if (terminal) {
        gArmed = 0;
        ::tcsetattr(fd, TCSANOW, &gSaved.modes);
    }
    return got == 1 ? byte : -1;
}
