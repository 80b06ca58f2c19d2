#include "platform/frontends/terminal.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <curses.h>
#include <initializer_list>
#include <langinfo.h>
#include <string>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/cp437.h"
#include "platform/console/keyboard.h"
#include "platform/console/text_screen.h"
#include "platform/console/video.h"
#include "platform/console/viewport.h"
#include "platform/frontends/term_colour.h"
#include "platform/frontends/term_keys.h"
#include "platform/frontends/term_mouse.h"
#include "platform/frontends/term_picture.h"
#include "platform/frontends/term_state.h"

namespace {

// A terminal cell whose content is not known (never written, or lost).
constexpr uint32_t UnknownCell = 0xFFFFFFFF;

struct TerminalState {
    std::FILE* out = nullptr;
    std::FILE* in = nullptr;
    const char* type = nullptr;
    bool open = false;
    bool streamTermReady = false;
    // Colours: one pair per attribute when the terminal has enough pairs,
    // else one per pair of the 8 basic colours with bold for bright text.
    bool pairPerAttribute = false;
    TermColourDepth depth = TermColours16;
    // What the terminal shows: the mode, the window onto the text screen and
    // each terminal cell of it (character | attribute << 8), the picture's cells.
    int shownMode = -1;
    bool textValid = false;
    Viewport view;
    std::vector<uint32_t> shownText;
    bool tooSmall = false;
    bool pictureValid = false;
    TermPictureMode pictureMode = TermPictureMode::Cells;
    TermPictureShown pictureShown;
    bool repeats = false; // the terminal's description has the repeat capability
    std::vector<uint8_t> shownFrame;
    std::vector<uint8_t> shownPalette;
};

TerminalState gTerm;

std::FILE* Out() {
    return gTerm.out ? gTerm.out : stdout;
}
std::FILE* In() {
    return gTerm.in ? gTerm.in : stdin;
}

[[noreturn]] void Fatal(const char* message) {
    TermStateClose();
    gTerm.open = false;
    std::fprintf(stderr, "quandrel: %s\n", message);
    std::exit(1);
}

// Box drawing needs a UTF-8 character type whatever the environment chose.
void UseUtf8() {
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
}

TermColourDepth DetectDepth() {
    const char* colourTerm = std::getenv("COLORTERM");
    if ((colourTerm &&
         (std::strstr(colourTerm, "truecolor") || std::strstr(colourTerm, "24bit"))) ||
        tigetflag(const_cast<char*>("RGB")) > 0 || tigetflag(const_cast<char*>("Tc")) > 0) {
        return TermColoursDirect;
    }
    return COLORS >= 256 ? TermColours256 : TermColours16;
}

void SetUpColours() {
    if (!has_colors()) {
        return;
    }
    start_color();
    gTerm.depth = DetectDepth();
    gTerm.pairPerAttribute = COLORS >= 16 && COLOR_PAIRS > 256;
    if (gTerm.pairPerAttribute) {
        for (int attr = 0; attr < 256; ++attr) {
            init_pair(static_cast<short>(attr + 1),
                      static_cast<short>(TermAnsiOfPcColour(attr & 15)),
                      static_cast<short>(TermAnsiOfPcColour(attr >> 4)));
        }
        return;
    }
    for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < 8; ++fg) {
            if (1 + bg * 8 + fg < COLOR_PAIRS) {
                init_pair(static_cast<short>(1 + bg * 8 + fg), static_cast<short>(fg),
                          static_cast<short>(bg));
            }
        }
    }
}

void CellLook(uint8_t attr, attr_t* look, short* pair) {
    if (gTerm.pairPerAttribute) {
        *look = A_NORMAL;
        *pair = static_cast<short>(attr + 1);
        return;
    }
    const int fg = TermAnsiOfPcColour(attr & 15);
    const int bg = TermAnsiOfPcColour(attr >> 4) & 7;
    const int number = 1 + bg * 8 + (fg & 7);
    *look = (fg & 8) ? A_BOLD : A_NORMAL;
    *pair = static_cast<short>(number < COLOR_PAIRS ? number : 0);
}

void PutCell(int col, int row, uint8_t ch, uint8_t attr) {
    attr_t look;
    short pair;
    CellLook(attr, &look, &pair);
    const wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(ch)), L'\0'};
    cchar_t cell;
    setcchar(&cell, text, look, pair, nullptr);
    // The bottom right cell reports an error because the cursor cannot move
    // past it, yet the cell is written.
    mvwadd_wch(stdscr, row - 1, col - 1, &cell);
}

// The sentences of a notice, each given as its phrases (a word, or words
// such as a size that read badly apart), in lines of at most `width` columns:
// broken between phrases, and a phrase longer than a line where it ends.
std::vector<std::string> WrapToWidth(std::initializer_list<std::vector<std::string>> sentences,
                                     int width) {
    const auto room = static_cast<size_t>(std::max(1, width));
    std::vector<std::string> wrapped;
    for (const std::vector<std::string>& sentence : sentences) {
        std::string line;
        for (std::string word : sentence) {
            while (!word.empty()) {
                const size_t free = line.empty() ? room : room - std::min(room, line.size() + 1);
                if (word.size() <= free) {
                    line += (line.empty() ? "" : " ") + word;
                    word.clear();
                } else if (!line.empty()) {
                    wrapped.push_back(line);
                    line.clear();
                } else {
                    wrapped.push_back(word.substr(0, room));
                    word.erase(0, room);
                }
            }
        }
        wrapped.push_back(line);
    }
    return wrapped;
}

void ShowNotice() {
    wbkgdset(stdscr, ' ');
    werase(stdscr);
    const std::vector<std::string> notice =
        WrapToWidth({{"The", "terminal", "is", "too", "small."},
                     {"Needed: " + std::to_string(ViewportMinCols) + " x " +
                          std::to_string(ViewportMinRows) + ",",
                      "it has: " + std::to_string(COLS) + " x " + std::to_string(LINES) + "."},
                     {"Please", "enlarge", "it", "to", "go", "on."}},
                    COLS);
    const int count = static_cast<int>(notice.size());
    const int top = LINES > count ? (LINES - count) / 2 : 0;
    for (int i = 0; i < count && top + i < LINES; ++i) {
        const std::string& line = notice[static_cast<size_t>(i)];
        const int length = static_cast<int>(line.size());
        const int col = COLS > length ? (COLS - length) / 2 : 0;
        mvwaddnstr(stdscr, top + i, col, line.c_str(), COLS - col);
    }
    curs_set(0);
    wnoutrefresh(stdscr);
    doupdate();
}

// When the window moved up or down by fewer rows than it has, the rows it
// still shows are moved with the terminal's scrolling (ncurses sends it as a
// scrolling region where the terminal has one) instead of being sent again.
void ScrollWithWindow(const Viewport& before, const Viewport& view) {
    const int by = view.top - before.top;
    if (by == 0 || std::abs(by) >= view.rows || !before.usable || before.cols != view.cols ||
        before.rows != view.rows || before.left != view.left || before.termCols != view.termCols ||
        before.termRows != view.termRows) {
        return;
    }
    wsetscrreg(stdscr, 0, view.rows - 1);
    scrollok(stdscr, TRUE);
    wscrl(stdscr, by);
    scrollok(stdscr, FALSE);
    wsetscrreg(stdscr, 0, LINES - 1);
    const auto width = static_cast<size_t>(COLS);
    auto rowAt = [&](int row) { return gTerm.shownText.begin() + static_cast<long>(row * width); };
    if (by > 0) {
        std::copy(rowAt(by), rowAt(view.rows), rowAt(0));
        std::fill(rowAt(view.rows - by), rowAt(view.rows), UnknownCell);
    } else {
        std::copy_backward(rowAt(0), rowAt(view.rows + by), rowAt(view.rows));
        std::fill(rowAt(0), rowAt(-by), UnknownCell);
    }
}

// A blank looks the same whatever its foreground: in a window, where every
// byte of a move counts, a blank is sent again only for a new background.
bool LooksAlike(uint32_t shown, uint32_t value) {
    auto blank = [](uint32_t cell) {
        const uint32_t ch = cell & 0xFF;
        return ch == ' ' || ch == 0 || ch == 0xFF;
    };
    return shown == value ||
           (shown != UnknownCell && blank(shown) && blank(value) && (shown >> 12) == (value >> 12));
}

// The cursor where the window shows its cell; hidden when the window does not.
// A hidden cursor in a window is left where the last write put it (no move sent).
void PlaceCursor(const Viewport& view, bool cut) {
    const ConCursor shape = ConCursorShape();
    leaveok(stdscr, cut && shape == ConCursorHidden ? TRUE : FALSE);
    const int termCol = ConWhereX() - view.left + 1;
    const int termRow = ConWhereY() - view.top + 1;
    const bool inside =
        termCol >= 1 && termCol <= view.cols && termRow >= 1 && termRow <= view.rows;
    curs_set(shape == ConCursorHidden || !inside ? 0 : (shape == ConCursorSolid ? 2 : 1));
    wmove(stdscr, inside ? termRow - 1 : 0, inside ? termCol - 1 : 0);
}

// The text screen, or the window onto it that the terminal has room for. A
// terminal that holds the whole screen gets exactly the cells it always had.
void PresentText() {
    const Viewport before = gTerm.view;
    Viewport& view = gTerm.view;
    ViewportPlace(view, COLS, LINES);
    if (!view.usable) {
        ShowNotice();
        gTerm.tooSmall = true;
        gTerm.textValid = false;
        return;
    }
    gTerm.tooSmall = false;
    const bool cut = view.rowBar || view.columnBar;
    idlok(stdscr, cut ? TRUE : FALSE);
    const size_t cells = static_cast<size_t>(COLS) * static_cast<size_t>(LINES);
    if (!gTerm.textValid || gTerm.shownText.size() != cells) {
        wbkgdset(stdscr, ' ');
        werase(stdscr);
        gTerm.shownText.assign(cells, UnknownCell);
    } else if (cut) {
        ScrollWithWindow(before, view);
    }
    const int usedCols = view.cols + (view.rowBar ? 1 : 0);
    const int usedRows = view.rows + (view.columnBar ? 1 : 0);
    for (int row = 1; row <= usedRows; ++row) {
        for (int col = 1; col <= usedCols; ++col) {
            const ViewportCell cell = ViewportCellAt(view, col, row);
            const uint32_t value = static_cast<uint32_t>(cell.ch | cell.attr << 8);
            uint32_t& shown = gTerm.shownText[static_cast<size_t>((row - 1) * COLS + col - 1)];
            if (cell.shown && (cut ? !LooksAlike(shown, value) : shown != value)) {
                PutCell(col, row, cell.ch, cell.attr);
                shown = value;
            }
        }
    }
    gTerm.textValid = true;
    PlaceCursor(view, cut);
    wnoutrefresh(stdscr);
    doupdate();
}

void WriteAll(const std::string& text) {
    const int fd = ::fileno(Out());
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return;
        }
        done += static_cast<size_t>(wrote);
    }
}

void ForgetShown() {
    gTerm.textValid = false;
    gTerm.pictureValid = false;
    gTerm.pictureShown = TermPictureShown{};
    clearok(curscr, TRUE);
}

// A cell's size in pixels, for the graphics protocols; a common size when
// the terminal does not tell.
void CellPixels(int* width, int* height) {
    winsize size{};
    const bool told = ::ioctl(::fileno(Out()), TIOCGWINSZ, &size) == 0 && size.ws_col > 0 &&
                      size.ws_row > 0 && size.ws_xpixel >= size.ws_col &&
                      size.ws_ypixel >= size.ws_row;
    *width = told ? size.ws_xpixel / size.ws_col : 10;
    *height = told ? size.ws_ypixel / size.ws_row : 20;
}

// The picture goes out as sequences of its own, past the terminal library,
// and only when the graphics screen or the terminal's size changed.
void PresentPicture() {
    gTerm.tooSmall = false;
    const std::span<const uint8_t> frame = VideoFrameBuffer();
    const std::span<const uint8_t> palette = VideoPalette();
    if (gTerm.pictureValid &&
        std::equal(frame.begin(), frame.end(), gTerm.shownFrame.begin(), gTerm.shownFrame.end()) &&
        std::equal(palette.begin(), palette.end(), gTerm.shownPalette.begin(),
                   gTerm.shownPalette.end())) {
        return;
    }
    // The terminal library is told the screen is blank, so that it never
    // repaints the text it last drew over the picture (it would after a resize,
    // at the next read of a key).
    werase(stdscr);
    wnoutrefresh(stdscr);
    doupdate();
    curs_set(0);
    TermPictureTarget target;
    target.mode = gTerm.pictureMode;
    target.depth = gTerm.depth;
    target.cols = COLS;
    target.rows = LINES;
    target.repeats = gTerm.repeats;
    CellPixels(&target.cellWidth, &target.cellHeight);
    WriteAll(TermRenderPicture(target, frame, palette, gTerm.pictureShown));
    gTerm.shownFrame.assign(frame.begin(), frame.end());
    gTerm.shownPalette.assign(palette.begin(), palette.end());
    gTerm.pictureValid = true;
}

// Entering the graphics mode chooses how pictures are shown; leaving it takes
// away images that the text would not cover.
void SwitchShownMode(int mode) {
    if (gTerm.shownMode == VideoGraphics) {
        WriteAll(TermClearPictureGraphics(gTerm.pictureMode));
    }
    if (mode == VideoGraphics) {
        gTerm.pictureMode = TermPictureModeFor(environ);
        TermStateAddReset(TermClearPictureGraphics(gTerm.pictureMode));
    }
    ForgetShown();
    gTerm.shownMode = mode;
}

void Present() {
    if (!gTerm.open) {
        std::fflush(Out());
        return;
    }
    if (VideoMode() != gTerm.shownMode) {
        SwitchShownMode(VideoMode());
    }
    if (VideoMode() == VideoGraphics) {
        PresentPicture();
    } else {
        PresentText();
    }
}

// The program's last text screen stays visible after it ends, as on DOS,
// when it ends in the ordinary 25-row mode.
void Shutdown() {
    if (!gTerm.open) {
        return;
    }
    TermStateClose();
    gTerm.open = false;
    if (VideoMode() != VideoText25) {
        return;
    }
    int last = TextRows();
    while (last >= 1 && TextRowUtf8(last).empty()) {
        --last;
    }
    for (int row = 1; row <= last; ++row) {
        std::fprintf(Out(), "%s\n", TextRowUtf8(row).c_str());
    }
    std::fflush(Out());
}

void TakeDisplay() {
    std::fflush(Out());
    UseUtf8();
    if (!::isatty(::fileno(In())) || !::isatty(::fileno(Out()))) {
        Fatal("the editor needs a terminal");
    }
    if (!TermStateOpen(Out(), In(), gTerm.type)) {
        Fatal("cannot use this terminal (check TERM)");
    }
    gTerm.open = true;
    SetUpColours();
    const char* repeat = tigetstr(const_cast<char*>("rep"));
    gTerm.repeats = repeat != nullptr && repeat != reinterpret_cast<const char*>(-1);
    KeySetMouseActive(TermMouseOn());
    gTerm.shownMode = -1;
    std::atexit(Shutdown);
}

bool ReadStreamKey(bool wait, PcKey* key) {
    std::fflush(Out());
    if (!wait) {
        return false;
    }
    const int byte = TermStateReadByte(::fileno(In()));
    // The end of input answers Esc, so a question nobody can answer is declined.
    *key = PcKey{byte < 0 ? static_cast<uint8_t>(KeyEsc) : static_cast<uint8_t>(byte), 0};
    return true;
}

// What came after an Esc: only what has arrived, or what arrives within the
// Esc delay. A resize or mouse report is no part of a key: it is put back.
TermRead ReadFollowing(bool soon) {
    wtimeout(stdscr, soon ? get_escdelay() : 0);
    wint_t ch = 0;
    const int got = wget_wch(stdscr, &ch);
    if (got == ERR) {
        return TermRead{};
    }
    if (got == KEY_CODE_YES && ch == KEY_RESIZE) {
        ungetch(KEY_RESIZE);
        return TermRead{};
    }
    MEVENT report{};
    if (got == KEY_CODE_YES && ch == KEY_MOUSE && getmouse(&report) == OK) {
        ungetmouse(&report);
        return TermRead{};
    }
    return TermRead{true, got == KEY_CODE_YES, static_cast<int>(ch)};
}

bool ReadKey(bool wait, PcKey* key) {
    if (!gTerm.open) {
        return ReadStreamKey(wait, key);
    }
    for (;;) {
        wtimeout(stdscr, wait ? -1 : 0);
        wint_t ch = 0;
        errno = 0;
        const int got = wget_wch(stdscr, &ch);
        if (got == ERR) {
            if (!wait) {
                return false;
            }
            if (errno == EINTR) {
                continue;
            }
            Fatal("the terminal's input has ended");
        }
        const bool isKeyCode = got == KEY_CODE_YES;
        if (isKeyCode && ch == KEY_RESIZE) {
            ForgetShown();
            Present();
            continue;
        }
        if (isKeyCode && ch == KEY_MOUSE) {
            // Only a cell of the text screen, shown whole or in part, is clicked on.
            MEVENT report{};
            MouseEvent mouse;
            if (getmouse(&report) == OK && TermMouseAction(report.bstate, &mouse.action) &&
                TerminalScreenCell(report.x + 1, report.y + 1, &mouse.col, &mouse.row)) {
                *key = PcKey{0, 0, mouse};
                return true;
            }
            continue;
        }
        const bool decoded =
            TermDecodeInput(TermRead{true, isKeyCode, static_cast<int>(ch)}, ReadFollowing, key);
        // Keys typed while the notice is up have no screen to act on.
        if (!gTerm.tooSmall && decoded) {
            return true;
        }
    }
}

void StreamWrite(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), Out());
}

int PutStreamByte(int ch) {
    return std::fputc(ch, Out());
}

// Cursor moves on standard output need the terminal's description; on a file
// or pipe they are left out.
bool StreamIsTerminal() {
    if (!::isatty(::fileno(Out()))) {
        return false;
    }
    if (!gTerm.streamTermReady) {
        int error = 0;
        gTerm.streamTermReady = setupterm(gTerm.type, ::fileno(Out()), &error) == OK;
    }
    return gTerm.streamTermReady;
}

void PutCapability(const char* text) {
    if (text != nullptr && text != reinterpret_cast<const char*>(-1)) {
        tputs(text, 1, PutStreamByte);
    }
}

void StreamMoveBack(int count) {
    if (count > 0 && StreamIsTerminal()) {
        const char* left = tigetstr(const_cast<char*>("cub"));
        if (left != nullptr && left != reinterpret_cast<const char*>(-1)) {
            PutCapability(tiparm(left, count));
        }
    }
}

void StreamClearEol() {
    if (StreamIsTerminal()) {
        PutCapability(tigetstr(const_cast<char*>("el")));
    }
}

void Suspend() {
    std::fflush(Out());
    TermStateSuspend();
}

void Resume() {
    TermStateResume();
    if (gTerm.open) {
        ForgetShown();
    }
}

constexpr FrontEnd kTerminal = {TakeDisplay,    Present,        ReadKey, StreamWrite,
                                StreamMoveBack, StreamClearEol, Suspend, Resume};

} // namespace

const FrontEnd& TerminalFrontEnd() {
    return kTerminal;
}

void TerminalUseStreams(std::FILE* out, std::FILE* in, const char* type) {
    gTerm.out = out;
    gTerm.in = in;
    gTerm.type = type;
}

bool TerminalScreenCell(int termCol, int termRow, int* col, int* row) {
    return gTerm.open && !gTerm.tooSmall && VideoMode() != VideoGraphics &&
           ViewportScreenCell(gTerm.view, termCol, termRow, col, row);
}

void TerminalRepaintAll() {
    if (gTerm.open) {
        ForgetShown();
    }
}
