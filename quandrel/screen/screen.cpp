/*
 * Draws onto the editor's text screen cell by cell, and onto the graphics frame buffer pixel by
 * pixel. DrawBox lays down the frame, then the shadow, then the interior through FillBox. PutText
 * and PutValue write at the console cursor in its current attribute, which FieldAttr and NameAttr
 * set beforehand. FormatValue turns table values into text for those writers.
 */
#include "screen/screen.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/console/console.h"
#include "platform/console/format.h"
#include "platform/console/text_screen.h"
#include "platform/console/video.h"
#include "screen/editor_state.h"
#include "screen/item_names.h"

namespace {

// Code page 437 border characters.
struct BorderChars {
    uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};

constexpr std::array<BorderChars, 5> BorderStyles = {{
    {201, 187, 200, 188, 205, 186},
    {218, 191, 192, 217, 196, 179},
    {219, 219, 219, 219, 219, 219},
    {213, 184, 212, 190, 205, 179},
    {214, 183, 211, 189, 196, 186},
}};

// A shadow cell keeps its character; its attribute keeps only the foreground
// without intensity, on black.
void Shadow(int column, int row) {
    TextSetAttr(column, row, static_cast<uint8_t>(TextAttr(column, row) & 0x07));
}

} // namespace

void FillScreen(uint8_t attr, uint8_t ch) {
    for (int row = 1; row <= TextRows(); ++row) {
        for (int column = 1; column <= TextCols; ++column) {
            TextPutCell(column, row, ch, attr);
        }
    }
}

void FillBox(uint8_t attr, int left, int top, int right, int bottom) {
    for (int row = top + 1; row < bottom; ++row) {
        for (int column = left + 1; column < right; ++column) {
            TextPutCell(column, row, ' ', attr);
        }
    }
}

void DrawBox(int style, uint8_t attr, int left, int top, int right, int bottom) {
    // A style outside 0..4 falls back to the double border instead of indexing past the table.
    const BorderChars& b = BorderStyles[style >= 0 && style < 5 ? style : DoubleBorder];
    TextPutCell(left, top, b.topLeft, attr);
    TextPutCell(right, top, b.topRight, attr);
    TextPutCell(left, bottom, b.bottomLeft, attr);
    TextPutCell(right, bottom, b.bottomRight, attr);
    for (int column = left + 1; column < right; ++column) {
        TextPutCell(column, top, b.horizontal, attr);
        TextPutCell(column, bottom, b.horizontal, attr);
    }
    for (int row = top + 1; row < bottom; ++row) {
        TextPutCell(left, row, b.vertical, attr);
        TextPutCell(right, row, b.vertical, attr);
    }
    // Shadow reads each cell's present attribute, so it darkens whatever lies under the box's
    // right and lower edges; a box ending at column 80 or row 50 gets no shadow there. For corners
    // (10,5) and (20,8) it covers column 21 rows 6..8, row 9 columns 11..20 and the corner (21,9).
    if (right < ScreenColumns) {
        for (int row = top + 1; row <= bottom; ++row) {
            Shadow(right + 1, row);
        }
    }
    if (bottom < ScreenRows) {
        for (int column = left + 1; column <= right; ++column) {
            Shadow(column, bottom + 1);
        }
    }
    if (right < ScreenColumns && bottom < ScreenRows) {
        Shadow(right + 1, bottom + 1);
    }
    FillBox(attr, left, top, right, bottom);
}

void PutText(int column, int row, std::string_view text) {
    ConGotoXY(column, row);
    ConPutText(text);
}

void PutValue(int column, int row, std::string_view text, int room) {
    constexpr char CutMark = '\xAF'; // code page 437's "»"
    const size_t cells = static_cast<size_t>(std::max(room, 0));
    std::string shown(text.substr(0, cells));
    // With "ABCDEF" and room 4 this shows "ABC" plus the cut mark; a room of 0 or less shows
    // nothing and pads nothing.
    if (text.size() > cells && cells > 0) {
        shown.back() = CutMark;
    }
    PutText(column, row, shown);
    if (shown.size() < cells) {
        const uint8_t attr = ConAttr();
        // The padding is drawn in PanelAttr and the caller's attribute is then put back, so blanks
        // never take a highlight colour.
        ConSetAttr(PanelAttr);
        ConPutText(std::string(cells - shown.size(), ' '));
        ConSetAttr(attr);
        ConGotoXY(column + static_cast<int>(shown.size()), row); // as after the text alone
    }
}

std::string FormatValue(const char* format, int32_t value) {
    // Rebuild the conversion with the "ll" modifier so that one argument type
    // serves every format, and a hexadecimal one shows 32 bits, not 64.
    std::string rebuilt;
    char conversion = 'd';
    // Copies the format up to its first conversion letter, dropping length modifiers, so "%8lX"
    // becomes "%8llX". A format with no such letter gets d, and anything after the conversion is
    // left out.
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p == 'l' || *p == 'h') {
            continue;
        }
        if (*p == 'd' || *p == 'i' || *p == 'X' || *p == 'x' || *p == 'u') {
            conversion = *p;
            break;
        }
        rebuilt += *p;
    }
    rebuilt += "ll";
    rebuilt += conversion;
    if (conversion == 'X' || conversion == 'x' || conversion == 'u') {
        return Format(rebuilt.c_str(),
                      static_cast<unsigned long long>(static_cast<uint32_t>(value)));
    }
    return Format(rebuilt.c_str(), static_cast<long long>(value));
}

void FieldAttr(int n) {
    FieldAttr(n, false);
}

void FieldAttr(int n, bool changed) {
    const bool current = n == CurrentView().fieldNumber;
    // The current field's highlight wins over the changed-value colour.
    ConSetAttr(current ? CurrentFieldAttr : changed ? ChangedValueAttr : PanelAttr);
}

void NameAttr(std::string_view name) {
    if (name == NameError) {
        ConSetAttr(ErrorNameAttr);
    } else if (name == NameNone) {
        ConSetAttr(NoneNameAttr);
    } else {
        ConSetAttr(PanelAttr);
    }
}

void ClearVga() {
    for (uint8_t& pixel : VideoFrameBuffer()) {
        pixel = 0;
    }
}

void PutPixel(int x, int y, uint8_t colour) {
    if (x < 0 || x >= VideoWidth || y < 0 || y >= VideoHeight) {
        return;
    }
    // Row-major: pixel (3, 2) is byte 2 * VideoWidth + 3.
    VideoFrameBuffer()[static_cast<size_t>(y) * VideoWidth + static_cast<size_t>(x)] = colour;
}
