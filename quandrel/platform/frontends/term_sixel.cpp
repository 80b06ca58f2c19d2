#include "platform/frontends/term_sixel.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "platform/console/video.h"
#include "platform/frontends/term_colour.h"

namespace {

// Image rows in one line of sixels.
constexpr int kBand = 6;
// Where a band has no image row (below the image's last row).
constexpr int kNoRow = -2;

// Image columns that show one VGA column, or colour 0 (column -1).
struct ColumnRun {
    int vgaColumn;
    int count;
};

void AppendNumber(std::string& out, int value) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// A sixel `count` times: the repeat introducer is shorter from four on.
void AppendRepeated(std::string& out, char sixel, int count) {
    if (count >= 4) {
        out += '!';
        AppendNumber(out, count);
        out += sixel;
    } else {
        out.append(static_cast<size_t>(count), sixel);
    }
}

} // namespace

int TermSixelPercent(uint8_t component) {
    return (component * 100 + 127) / 255;
}

void TermSixelDraw(const TermPictureCut& cut, std::span<const uint8_t> frame,
                   std::span<const uint8_t> palette, std::string& out) {
    const int width = static_cast<int>(cut.vgaColumns.size());
    const int height = static_cast<int>(cut.vgaRows.size());
    std::vector<ColumnRun> columns;
    for (const int vgaColumn : cut.vgaColumns) {
        if (columns.empty() || columns.back().vgaColumn != vgaColumn) {
            columns.push_back(ColumnRun{vgaColumn, 0});
        }
        ++columns.back().count;
    }
    auto vgaRowOf = [&](int y) {
        return y < height ? cut.vgaRows[static_cast<size_t>(y)] : kNoRow;
    };
    auto colourAt = [&](int vgaRow, int vgaColumn) -> uint8_t {
        return vgaRow < 0 || vgaColumn < 0 ? 0
                                           : frame[static_cast<size_t>(vgaRow) * VideoWidth +
                                                   static_cast<size_t>(vgaColumn)];
    };

    // Registers for colour 0 and every colour of the image, defined once.
    std::array<bool, 256> used{};
    used[0] = true;
    int lastRow = kNoRow;
    for (const int vgaRow : cut.vgaRows) {
        if (vgaRow == lastRow || vgaRow < 0) {
            continue;
        }
        lastRow = vgaRow;
        for (const ColumnRun& run : columns) {
            used[colourAt(vgaRow, run.vgaColumn)] = true;
        }
    }
    out += "\x1b[";
    AppendNumber(out, cut.cells.row + 1);
    out += ';';
    AppendNumber(out, cut.cells.col + 1);
    // Pixels left at 0 in a band (under the image's last row) keep what is
    // there; square pixels; the image's size.
    out += "H\x1bP0;1;0q\"1;1;";
    AppendNumber(out, width);
    out += ';';
    AppendNumber(out, height);
    for (int c = 0; c < 256; ++c) {
        if (!used[static_cast<size_t>(c)]) {
            continue;
        }
        const uint32_t rgb = TermPaletteRgb(palette, static_cast<size_t>(c));
        out += '#';
        AppendNumber(out, c);
        out += ";2";
        for (int shift = 16; shift >= 0; shift -= 8) {
            out += ';';
            AppendNumber(out, TermSixelPercent(static_cast<uint8_t>(rgb >> shift)));
        }
    }

    // Bands that show the same VGA rows are the same sixels: at a scale of
    // six or more most are, and they are made once.
    std::array<int, kBand> lastRows{};
    lastRows.fill(kNoRow - 1);
    std::string band;
    std::vector<std::array<uint8_t, kBand>> colours(columns.size());
    for (int top = 0; top < height; top += kBand) {
        std::array<int, kBand> rows{};
        for (int k = 0; k < kBand; ++k) {
            rows[static_cast<size_t>(k)] = vgaRowOf(top + k);
        }
        if (top > 0) {
            out += '-';
        }
        if (rows == lastRows) {
            out += band;
            continue;
        }
        lastRows = rows;
        band.clear();
        std::array<bool, 256> inBand{};
        for (size_t i = 0; i < columns.size(); ++i) {
            for (size_t k = 0; k < kBand; ++k) {
                const uint8_t colour = colourAt(rows[k], columns[i].vgaColumn);
                colours[i][k] = colour;
                inBand[colour] = inBand[colour] || rows[k] != kNoRow;
            }
        }
        bool first = true;
        for (int c = 0; c < 256; ++c) {
            if (!inBand[static_cast<size_t>(c)]) {
                continue;
            }
            // Each colour is a pass over the band from its left edge.
            if (!first) {
                band += '$';
            }
            first = false;
            band += '#';
            AppendNumber(band, c);
            char pending = '?';
            int count = 0;
            for (size_t i = 0; i < columns.size(); ++i) {
                int bits = 0;
                for (size_t k = 0; k < kBand; ++k) {
                    if (rows[k] != kNoRow && colours[i][k] == c) {
                        bits |= 1 << k;
                    }
                }
                const char sixel = static_cast<char>('?' + bits);
                if (sixel != pending) {
                    AppendRepeated(band, pending, count);
                    pending = sixel;
                    count = 0;
                }
                count += columns[i].count;
            }
            // Empty sixels at the end of a pass change nothing.
            if (pending != '?') {
                AppendRepeated(band, pending, count);
            }
        }
        out += band;
    }
    out += "\x1b\\";
}
