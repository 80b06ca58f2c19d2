/*
 * Keeps all cells in one fixed array sized for 50 rows; only the first gRows rows count, both for
 * the span TextBuffer hands out and for the position check of every accessor. TextReset alone
 * changes the count, and it blanks the whole array, unused rows included.
 */
#include "platform/console/text_screen.h"

#include <array>

#include "platform/console/cp437.h"

namespace {

std::array<uint8_t, TextCols * TextMaxRows * 2> gCells{};
int gRows = 25;

constexpr uint8_t kBlankAttr = 0x07;

bool Inside(int col, int row) {
    return col >= 1 && col <= TextCols && row >= 1 && row <= gRows;
}

// Example: cell (3, 2) sits at ((1 * 80) + 2) * 2 = 164; no bounds are checked here, so callers
// test Inside first.
size_t CellOffset(int col, int row) {
    return static_cast<size_t>(((row - 1) * TextCols + (col - 1)) * 2);
}

} // namespace

int TextRows() {
    return gRows;
}

std::span<uint8_t> TextBuffer() {
    return std::span<uint8_t>(gCells.data(), static_cast<size_t>(TextCols * gRows * 2));
}

void TextPutCell(int col, int row, uint8_t ch, uint8_t attr) {
    if (!Inside(col, row)) {
        return;
    }
    gCells[CellOffset(col, row)] = ch;
    gCells[CellOffset(col, row) + 1] = attr;
}

void TextSetAttr(int col, int row, uint8_t attr) {
    if (Inside(col, row)) {
        gCells[CellOffset(col, row) + 1] = attr;
    }
}

uint8_t TextChar(int col, int row) {
    return Inside(col, row) ? gCells[CellOffset(col, row)] : 0;
}

uint8_t TextAttr(int col, int row) {
    return Inside(col, row) ? gCells[CellOffset(col, row) + 1] : 0;
}

std::string TextRowUtf8(int row) {
    std::string line;
    if (row < 1 || row > gRows) {
        return line;
    }
    int last = TextCols;
    // Both space and 0 count as trailing blanks; a fully blank row leaves last at 0 and yields an
    // empty string.
    while (last >= 1 && (TextChar(last, row) == ' ' || TextChar(last, row) == 0)) {
        --last;
    }
    for (int col = 1; col <= last; ++col) {
        Cp437AppendUtf8(line, TextChar(col, row));
    }
    return line;
}

std::string TextDumpUtf8() {
    std::string dump;
    for (int row = 1; row <= gRows; ++row) {
        dump += TextRowUtf8(row);
        dump += '\n';
    }
    return dump;
}

void TextReset(int rows) {
    // Any value other than 50, including 43 or 0, gives 25 rows.
    gRows = rows == TextMaxRows ? TextMaxRows : 25;
    for (size_t i = 0; i < gCells.size(); i += 2) {
        gCells[i] = ' ';
        gCells[i + 1] = kBlankAttr;
    }
}
