#include "platform/console/console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console/format.h"
#include "platform/console/frontend.h"
#include "platform/console/text_screen.h"

namespace {

struct ConsoleState {
    int col = 1;
    int row = 1;
    uint8_t attr = 0x07;
    ConCursor cursor = ConCursorNormal;
    // Where standard output stands before the display is taken.
    int streamCol = 1;
    int streamRow = 1;
};

ConsoleState gCon;

constexpr int kTabWidth = 8;

void ScrollUp(uint8_t fillAttr) {
    std::span<uint8_t> cells = TextBuffer();
    const size_t rowBytes = TextCols * 2;
    std::memmove(cells.data(), cells.data() + rowBytes, cells.size() - rowBytes);
    for (int col = 1; col <= TextCols; ++col) {
        TextPutCell(col, TextRows(), ' ', fillAttr);
    }
}

void LineFeed(uint8_t fillAttr) {
    if (gCon.row < TextRows()) {
        ++gCon.row;
    } else {
        ScrollUp(fillAttr);
    }
}

// One glyph at the cursor; keepAttr leaves the cell's attribute as it is, as
// DOS standard output does.
void PutGlyph(uint8_t ch, bool keepAttr) {
    const uint8_t attr = keepAttr ? TextAttr(gCon.col, gCon.row) : gCon.attr;
    TextPutCell(gCon.col, gCon.row, ch, attr);
    if (++gCon.col > TextCols) {
        gCon.col = 1;
        LineFeed(keepAttr ? TextAttr(1, gCon.row) : gCon.attr);
    }
}

// Moves the stream's column the way a terminal would for the bytes written.
void TrackStream(std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '\n':
            gCon.streamCol = 1;
            ++gCon.streamRow;
            break;
        case '\r':
            gCon.streamCol = 1;
            break;
        case '\b':
            gCon.streamCol = std::max(1, gCon.streamCol - 1);
            break;
        case '\t':
            gCon.streamCol = ((gCon.streamCol - 1) / kTabWidth + 1) * kTabWidth + 1;
            break;
        case '\a':
            break;
        default:
            ++gCon.streamCol;
        }
    }
}

void StreamWrite(std::string_view text) {
    PlatformFrontEnd().streamWrite(text);
    TrackStream(text);
}

// Writes text at the cursor on the screen. As the console library's output
// (dosOutput false) a line feed only moves down and a tab is a glyph; as DOS
// standard output a line feed starts a new line, tabs expand and cells keep
// their attributes. Carriage return, backspace and bell act alike in both.
void PutOnScreen(std::string_view text, bool dosOutput) {
    for (char c : text) {
        switch (c) {
        case '\n':
            if (dosOutput) {
                gCon.col = 1;
                LineFeed(TextAttr(gCon.col, gCon.row));
            } else {
                LineFeed(gCon.attr);
            }
            break;
        case '\r':
            gCon.col = 1;
            break;
        case '\b':
            gCon.col = std::max(1, gCon.col - 1);
            break;
        case '\a':
            break;
        case '\t':
            if (dosOutput) {
                do {
                    PutGlyph(' ', true);
                } while ((gCon.col - 1) % kTabWidth != 0);
                break;
            }
            PutGlyph('\t', false);
            break;
        default:
            PutGlyph(static_cast<uint8_t>(c), dosOutput);
        }
    }
}

// The console library's output: standard output until the display is taken.
void PutConsole(std::string_view text) {
    if (!PlatformDisplayTaken()) {
        StreamWrite(text);
        return;
    }
    PutOnScreen(text, false);
}

} // namespace

void ConGotoXY(int col, int row) {
    if (!PlatformDisplayTaken()) {
        // Standard output can only go back along its current line.
        if (row == gCon.streamRow && col >= 1 && col < gCon.streamCol) {
            PlatformFrontEnd().streamMoveBack(gCon.streamCol - col);
            gCon.streamCol = col;
        }
        return;
    }
    if (col >= 1 && col <= TextCols && row >= 1 && row <= TextRows()) {
        gCon.col = col;
        gCon.row = row;
    }
}

int ConWhereX() {
    return PlatformDisplayTaken() ? gCon.col : gCon.streamCol;
}

int ConWhereY() {
    return PlatformDisplayTaken() ? gCon.row : gCon.streamRow;
}

void ConSetAttr(uint8_t attr) {
    gCon.attr = attr;
}

uint8_t ConAttr() {
    return gCon.attr;
}

void ConPutChar(char ch) {
    PutConsole(std::string_view(&ch, 1));
}

void ConPutText(std::string_view text) {
    PutConsole(text);
}

void ConPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatV(format, args);
    va_end(args);
    PutConsole(text);
}

void ConClearScreen() {
    if (!PlatformDisplayTaken()) {
        return;
    }
    for (int row = 1; row <= TextRows(); ++row) {
        for (int col = 1; col <= TextCols; ++col) {
            TextPutCell(col, row, ' ', gCon.attr);
        }
    }
    gCon.col = 1;
    gCon.row = 1;
}

void ConClearEol() {
    if (!PlatformDisplayTaken()) {
        PlatformFrontEnd().streamClearEol();
        return;
    }
    for (int col = gCon.col; col <= TextCols; ++col) {
        TextPutCell(col, gCon.row, ' ', gCon.attr);
    }
}

size_t ConRectBytes(int left, int top, int right, int bottom) {
    if (right < left || bottom < top) {
        return 0;
    }
    return static_cast<size_t>(right - left + 1) * static_cast<size_t>(bottom - top + 1) * 2;
}

namespace {

// Walks the cells of a rectangle that lie on the screen with their offset in the save area.
template <typename Visit>
bool ForRectCells(int left, int top, int right, int bottom, size_t areaSize, Visit visit) {
    const size_t needed = ConRectBytes(left, top, right, bottom);
    if (needed == 0 || areaSize < needed) {
        return false;
    }
    const size_t width = static_cast<size_t>(right - left + 1);
    for (int row = std::max(top, 1); row <= std::min(bottom, TextRows()); ++row) {
        for (int col = std::max(left, 1); col <= std::min(right, TextCols); ++col) {
            const size_t at =
                (static_cast<size_t>(row - top) * width + static_cast<size_t>(col - left)) * 2;
            visit(col, row, at);
        }
    }
    return true;
}

} // namespace

bool ConSaveRect(int left, int top, int right, int bottom, std::span<uint8_t> area) {
    return ForRectCells(left, top, right, bottom, area.size(), [&](int col, int row, size_t at) {
        area[at] = TextChar(col, row);
        area[at + 1] = TextAttr(col, row);
    });
}

bool ConRestoreRect(int left, int top, int right, int bottom, std::span<const uint8_t> area) {
    return ForRectCells(left, top, right, bottom, area.size(), [&](int col, int row, size_t at) {
        TextPutCell(col, row, area[at], area[at + 1]);
    });
}

void ConSetCursor(ConCursor shape) {
    gCon.cursor = shape;
}

ConCursor ConCursorShape() {
    return gCon.cursor;
}

void ConPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatV(format, args);
    va_end(args);
    if (PlatformDisplayTaken()) {
        PutOnScreen(text, true);
    } else {
        StreamWrite(text);
    }
}

void ConReset() {
    gCon = ConsoleState{};
}
