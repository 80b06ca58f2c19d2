#include "platform/frontends/term_half_blocks.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/console/video.h"

namespace {

constexpr uint32_t kUnknown = 0xFFFFFFFF; // a colour the terminal's attributes do not hold
// A cell the screen's clearing left: in colour 0 on terminals that clear in
// the current background, in their default colour on others, so the
// picture's own cells are written whatever it holds.
constexpr uint64_t kCleared = ~uint64_t{0};
constexpr char kUpperHalf[] = "\u2580";
constexpr char kLowerHalf[] = "\u2584";
constexpr char kFullBlock[] = "\u2588";

uint64_t CellOf(uint32_t upper, uint32_t lower) {
    return static_cast<uint64_t>(upper) << 32 | lower;
}

// The current colours of the terminal's attributes and the parameters that
// set each colour of the palette.
struct Pen {
    TermColourDepth depth = TermColoursDirect;
    uint32_t fg = kUnknown;
    uint32_t bg = kUnknown;
    std::unordered_map<uint32_t, std::string> fgParameters;
    std::unordered_map<uint32_t, std::string> bgParameters;
};

Pen PenOf(TermColourDepth depth, const std::array<uint32_t, 256>& codes) {
    Pen pen;
    pen.depth = depth;
    for (const uint32_t code : codes) {
        pen.fgParameters.try_emplace(code,
                                     TermColourParameters(code, depth, TermLayer::Foreground));
        pen.bgParameters.try_emplace(code,
                                     TermColourParameters(code, depth, TermLayer::Background));
    }
    return pen;
}

void SetPen(Pen& pen, uint32_t fg, uint32_t bg, std::string& out) {
    const bool newFg = fg != kUnknown && fg != pen.fg;
    const bool newBg = bg != kUnknown && bg != pen.bg;
    if (!newFg && !newBg) {
        return;
    }
    out += "\x1b[";
    if (newFg) {
        out += pen.fgParameters[fg];
        pen.fg = fg;
    }
    if (newBg) {
        out += newFg ? ";" : "";
        out += pen.bgParameters[bg];
        pen.bg = bg;
    }
    out += 'm';
}

// Sets the colours of a cell and returns its character: of the two ways to
// show it, the one that changes fewer colours.
const char* PenFor(Pen& pen, uint64_t cell, std::string& out) {
    const auto upper = static_cast<uint32_t>(cell >> 32);
    const auto lower = static_cast<uint32_t>(cell);
    if (upper == lower) {
        if (pen.bg == upper) {
            return " ";
        }
        if (pen.fg == upper) {
            return kFullBlock;
        }
        SetPen(pen, kUnknown, upper, out);
        return " ";
    }
    const int upperWay = (pen.fg != upper) + (pen.bg != lower);
    const int lowerWay = (pen.fg != lower) + (pen.bg != upper);
    if (upperWay <= lowerWay) {
        SetPen(pen, upper, lower, out);
        return kUpperHalf;
    }
    SetPen(pen, lower, upper, out);
    return kLowerHalf;
}

void MoveTo(int row, int col, std::string& out) {
    out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

// A character `count` times: repeated by the terminal where that is shorter
// ("\x1b[<n>b" takes at least four bytes).
void PutRun(std::string_view ch, int count, bool repeats, std::string& out) {
    out += ch;
    if (repeats && count > 1) {
        const std::string repeat = "\x1b[" + std::to_string(count - 1) + "b";
        if (repeat.size() < ch.size() * static_cast<size_t>(count - 1)) {
            out += repeat;
            return;
        }
    }
    for (int i = 1; i < count; ++i) {
        out += ch;
    }
}

} // namespace

void TermHalfBlocksDraw(const TermPictureTarget& target, const TermPicturePlace& place,
                        std::span<const uint8_t> frame, std::span<const uint8_t> palette,
                        TermPictureShown& shown, std::string& out) {
    const TermPictureTarget units = TermLayoutCellPixels(target);
    const int cols = std::max(1, target.cols);
    const int rows = std::max(1, target.rows);
    const auto cells = static_cast<size_t>(cols) * static_cast<size_t>(rows);
    std::array<uint32_t, 256> code{};
    for (size_t c = 0; c < code.size(); ++c) {
        code[c] = TermColourCode(TermPaletteRgb(palette, c), target.depth);
    }
    const uint64_t blank = CellOf(code[0], code[0]);
    Pen pen = PenOf(target.depth, code);
    if (shown.cells.size() != cells || shown.target.cols != target.cols ||
        shown.target.depth != target.depth) {
        out += "\x1b[0m";
        SetPen(pen, kUnknown, code[0], out);
        out += "\x1b[2J";
        shown.cells.assign(cells, kCleared);
    }
    shown.target = units;
    shown.place = place;

    // The cells wanted: colour 0 around the picture, the VGA pixel of each
    // of the picture's cells' half cells cut at its place.
    const TermPictureCut cut = TermLayoutCut(units, place, TermPlaceCells(units, place));
    const TermCellArea& area = cut.cells;
    auto colourAt = [&](int x, int y) {
        const int vx = cut.vgaColumns[static_cast<size_t>(x)];
        const int vy = cut.vgaRows[static_cast<size_t>(y)];
        if (vx < 0 || vy < 0) {
            return code[0];
        }
        return code[frame[static_cast<size_t>(vy * VideoWidth + vx)]];
    };
    out.reserve(out.size() + static_cast<size_t>(area.cols * area.rows) * 8 + 64);
    auto inPicture = [&](int row, int col) {
        return row >= area.row && row < area.row + area.rows && col >= area.col &&
               col < area.col + area.cols;
    };
    auto wanted = [&](int row, int col) {
        if (!inPicture(row, col)) {
            return blank;
        }
        const int x = col - area.col;
        const int y = 2 * (row - area.row);
        return CellOf(colourAt(x, y), colourAt(x, y + 1));
    };
    for (int row = 0; row < rows; ++row) {
        const size_t start = static_cast<size_t>(row) * static_cast<size_t>(cols);
        int at = -1; // the cursor's column on this row, -1 when elsewhere
        for (int col = 0; col < cols;) {
            const uint64_t cell = wanted(row, col);
            const uint64_t was = shown.cells[start + static_cast<size_t>(col)];
            if (was == cell || (was == kCleared && !inPicture(row, col))) {
                ++col;
                continue;
            }
            if (at < 0) {
                MoveTo(row, col, out);
            } else if (at < col) {
                out += "\x1b[" + std::to_string(col - at) + "C";
            }
            // The run of equal cells that all change.
            int end = col + 1;
            while (end < cols && wanted(row, end) == cell &&
                   shown.cells[start + static_cast<size_t>(end)] != cell &&
                   (shown.cells[start + static_cast<size_t>(end)] != kCleared ||
                    inPicture(row, end))) {
                ++end;
            }
            PutRun(PenFor(pen, cell, out), end - col, target.repeats, out);
            std::fill(shown.cells.begin() + static_cast<long>(start + static_cast<size_t>(col)),
                      shown.cells.begin() + static_cast<long>(start + static_cast<size_t>(end)),
                      cell);
            col = end;
            at = end < cols ? end : -1;
        }
    }
}
