/*
 * Sends the part of the VGA frame that a picture cut selects as one image of the kitty graphics
 * protocol. TermKittyDraw builds one RGB row of colour 0 plus an RGB row for each VGA row from the
 * first to the last the cut shows. It hands those rows to TermZlibImage along with the row index
 * of every image line, base64-encodes the compressed result and writes it at the picture's first
 * cell in escape sequences of at most 4096 data characters. The zlib level is file state that
 * TermKittyUseZlibLevel changes for later draws.
 */
#include "platform/frontends/term_kitty.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/console/video.h"
#include "platform/frontends/term_zlib.h"

namespace {

constexpr int kPixelBytes = 3;
// The protocol's largest piece of base64 data in one escape sequence.
constexpr size_t kChunk = 4096;

int zlibLevel = TermZlibLevel;

// Base64 with '=' padding; the reserve is the exact length, e.g. 5 bytes give one full group and a
// tail of two, 8 characters.
std::string Base64(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t group = static_cast<uint32_t>(bytes[i]) << 16 |
                               static_cast<uint32_t>(bytes[i + 1]) << 8 | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) {
            text += kDigits[group >> shift & 0x3F];
        }
    }
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const uint32_t group = static_cast<uint32_t>(bytes[i]) << 16 |
                               (two ? static_cast<uint32_t>(bytes[i + 1]) << 8 : 0);
        text += kDigits[group >> 18 & 0x3F];
        text += kDigits[group >> 12 & 0x3F];
        text += two ? kDigits[group >> 6 & 0x3F] : '=';
        text += '=';
    }
    return text;
}

} // namespace

void TermKittyDraw(const TermPictureCut& cut, int id, std::span<const uint8_t> frame,
                   std::span<const uint8_t> palette, std::string& out) {
    const int width = static_cast<int>(cut.vgaColumns.size());
    const int height = static_cast<int>(cut.vgaRows.size());
    std::array<uint32_t, 256> rgbOf{};
    for (size_t c = 0; c < rgbOf.size(); ++c) {
        rgbOf[c] = TermPaletteRgb(palette, c);
    }
    // The VGA rows the image shows, first .. last; none when last < first.
    int first = VideoHeight;
    int last = -1;
    for (const int vgaRow : cut.vgaRows) {
        if (vgaRow >= 0) {
            first = std::min(first, vgaRow);
            last = std::max(last, vgaRow);
        }
    }
    // Row 0 is colour 0 throughout; row 1 + r shows VGA row first + r.
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(std::max(0, last - first + 1)) + 1);
    for (size_t r = 0; r < rows.size(); ++r) {
        std::vector<uint8_t>& row = rows[r];
        row.resize(static_cast<size_t>(width) * kPixelBytes);
        // Offset of the VGA row's start in the frame; row 0 never reads it.
        const size_t vgaRow = r == 0 ? 0 : (static_cast<size_t>(first) + r - 1) * VideoWidth;
        for (int x = 0; x < width; ++x) {
            const int vx = cut.vgaColumns[static_cast<size_t>(x)];
            const uint32_t rgb =
                r == 0 || vx < 0 ? rgbOf[0] : rgbOf[frame[vgaRow + static_cast<size_t>(vx)]];
            uint8_t* pixel = &row[static_cast<size_t>(x) * kPixelBytes];
            pixel[0] = static_cast<uint8_t>(rgb >> 16);
            pixel[1] = static_cast<uint8_t>(rgb >> 8);
            pixel[2] = static_cast<uint8_t>(rgb);
        }
    }
    std::vector<int> rowOf(static_cast<size_t>(height), 0);
    for (size_t y = 0; y < rowOf.size(); ++y) {
        // Each image line names its row in `rows`: with first 40, VGA row 42 is row 3, and a line
        // outside the frame is row 0.
        rowOf[y] = cut.vgaRows[y] < 0 ? 0 : 1 + cut.vgaRows[y] - first;
    }
    const std::vector<uint8_t> packed = TermZlibImage(rows, rowOf, zlibLevel);
    if (packed.empty()) {
        return; // zlib ran out of memory: no image rather than a broken one
    }
    const std::string data = Base64(packed);

    out.reserve(out.size() + data.size() + data.size() / kChunk * 8 + 128);
    out +=
        "\x1b[" + std::to_string(cut.cells.row + 1) + ";" + std::to_string(cut.cells.col + 1) + "H";
    // Transmit and show at once, no answer wanted; the data in pieces.
    for (size_t at = 0; at < data.size() || at == 0; at += kChunk) {
        const bool lastPiece = at + kChunk >= data.size();
        out += "\x1b_G";
        if (at == 0) {
            // Only the first piece carries the keys: 24-bit RGB, zlib-compressed, the id as both
            // image id and stacking order, the pixel size, and the cell area to show it over.
            out += "a=T,q=2,f=24,o=z,i=" + std::to_string(id) + ",z=" + std::to_string(id) +
                   ",s=" + std::to_string(width) + ",v=" + std::to_string(height) +
                   ",c=" + std::to_string(cut.cells.cols) + ",r=" + std::to_string(cut.cells.rows) +
                   ",";
        }
        out += lastPiece ? "m=0;" : "m=1;";
        // append stops at the end of `data`, so the last piece may be shorter.
        out.append(data, at, kChunk);
        out += "\x1b\\";
    }
}

// Taken by every later TermKittyDraw.
void TermKittyUseZlibLevel(int level) {
    zlibLevel = level;
}
