// Counts the bytes the terminal front end writes to a pseudo-terminal for a
// full repaint of an 80 x 50 list screen and for moving its highlight down
// one row, and prints both with their ratio.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <pty.h>
#include <thread>
#include <unistd.h>

#include "platform/console/console.h"
#include "platform/console/platform.h"
#include "platform/console/text_screen.h"
#include "platform/console/video.h"
#include "platform/frontends/terminal.h"

namespace {

// Added to by the reader thread and read by Settle on the main thread, so both sides see the same
// running count.
std::atomic<long> gBytes{0};

// Runs on its own detached thread and counts every byte the front end writes to the slave side,
// stopping only when a read fails or returns nothing.
void Drain(int master) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0) {
            return;
        }
        gBytes += got;
    }
}

// Waits until the terminal has received everything written so far.
long Settle() {
    // Starting below any real count forces at least one 100 ms sleep; the count is returned once
    // it stays unchanged across a whole sleep.
    long last = -1;
    while (gBytes != last) {
        last = gBytes;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return last;
}

// Every cell is filled first, then 38 list rows are printed from screen row 8. Only the row whose
// index equals `highlight` gets 0x1D instead of 0x1F, so DrawList(0) and DrawList(1) differ only
// in list rows 0 and 1.
void DrawList(int highlight) {
    for (int row = 1; row <= TextRows(); ++row) {
        for (int col = 1; col <= TextCols; ++col) {
            TextPutCell(col, row, 0xB0, 0x71);
        }
    }
    for (int row = 8; row < 8 + 38; ++row) {
        ConSetAttr(row - 8 == highlight ? 0x1D : 0x1F);
        ConGotoXY(5, row);
        ConPrintf("%5d  %-10s %-11d %-11d %-11d %-11d", row - 8, "TROO", row * 3, row * 7, -row,
                  row * 1000);
    }
}

} // namespace

int main() {
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 50;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        std::perror("openpty");
        return 1;
    }
    std::thread(Drain, master).detach();
    PlatformSelectFrontEnd(&TerminalFrontEnd());
    TerminalUseStreams(::fdopen(slave, "w"), ::fdopen(::dup(slave), "r"), "xterm-256color");
    VideoSetMode(VideoText50);
    DrawList(0);
    VideoPresent();
    // Start-up output is drained here so the baseline taken next leaves it out.
    Settle();

    long before = Settle();
    TerminalRepaintAll();
    VideoPresent();
    const long full = Settle() - before;

    before = Settle();
    // Redrawing every cell, unchanged ones included, makes the count what the front end sends for
    // the two rows whose attribute changed.
    DrawList(1);
    VideoPresent();
    const long move = Settle() - before;

    std::printf("full repaint of 80 x 50: %ld bytes\n", full);
    std::printf("highlight one row down: %ld bytes\n", move);
    std::printf("ratio: %.4f (target at most 1/20 = 0.0500)\n",
                full > 0 ? static_cast<double>(move) / static_cast<double>(full) : 0.0);
    std::fflush(stdout);
    // Succeeds only when the move costs at most a twentieth of the repaint; with a repaint of
    // 40000 bytes, the move may take up to 2000.
    std::_Exit(move * 20 <= full ? 0 : 1);
}
