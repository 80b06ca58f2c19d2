/*
 * Shows the 320 x 200 frame buffer in a terminal. TermPictureLayout sizes and centres the picture.
 * TermSamplePicture averages, through the 6-bit palette, the frame-buffer pixels under each
 * picture pixel. TermRenderPicture turns pairs of pixel rows into half-block cells and sends only
 * the cells that differ from the caller's `shown` record, which the caller keeps between renders;
 * setting entries of `shown` to 0 forces those cells to be sent again.
 */
#include "platform/term_picture.h"

#include <algorithm>

#include "platform/term_colour.h"
#include "platform/video.h"

namespace {

// Set in every cell value so that even a black-on-black cell differs from 0, which `shown` uses
// for an unknown cell.
constexpr uint64_t kKnown = uint64_t{1} << 48;

uint8_t Red(uint32_t rgb) {
    return static_cast<uint8_t>(rgb >> 16);
}
uint8_t Green(uint32_t rgb) {
    return static_cast<uint8_t>(rgb >> 8);
}
uint8_t Blue(uint32_t rgb) {
    return static_cast<uint8_t>(rgb);
}

// Select Graphic Rendition for one colour; base 38 for the foreground, 48 for the background.
void AppendColour(std::string& out, int base, uint32_t rgb, TermColourDepth depth) {
    switch (depth) {
    case TermColoursDirect:
        out += ";" + std::to_string(base) + ";2;" + std::to_string(Red(rgb)) + ";" +
               std::to_string(Green(rgb)) + ";" + std::to_string(Blue(rgb));
        break;
    case TermColours256:
        out += ";" + std::to_string(base) + ";5;" +
               std::to_string(TermNearest256(Red(rgb), Green(rgb), Blue(rgb)));
        break;
    case TermColours16: {
        const int colour = TermNearest16(Red(rgb), Green(rgb), Blue(rgb));
        // Example: colour 9 as foreground gives 90 + 1 = 91; colour 3 as background gives 40 + 3 =
        // 43.
        const int first = colour < 8 ? base - 8 : base + 52; // 30/40 or 90/100
        out += ";" + std::to_string(first + (colour & 7));
        break;
    }
    }
}

} // namespace

TermPicture TermPictureLayout(int termCols, int termRows) {
    TermPicture picture;
    const int cols = std::max(termCols, 1);
    const int halfRows = std::max(termRows, 1) * 2;
    // The width is bounded by the columns and by the 4:3 shape of the pixel rows; 80 x 25 cells
    // give halfRows 50, width min(80, 66) = 66 and height min(50, 49) = 49.
    picture.width = std::max(1, std::min(cols, halfRows * 4 / 3));
    picture.height = std::max(1, std::min(halfRows, picture.width * 3 / 4));
    picture.col = (cols - picture.width) / 2;
    // Half the spare pixel rows, halved again to count in cells; 80 x 25 gives col 7 and row 0.
    picture.row = (halfRows - picture.height) / 4;
    return picture;
}

std::vector<uint32_t> TermSamplePicture(const TermPicture& picture, std::span<const uint8_t> frame,
                                        std::span<const uint8_t> palette) {
    std::vector<uint32_t> pixels(static_cast<size_t>(picture.width * picture.height));
    for (int py = 0; py < picture.height; ++py) {
        const int y0 = py * VideoHeight / picture.height;
        // Each picture pixel covers at least one frame-buffer row and column, even when the
        // picture is larger than the frame.
        const int y1 = std::max(y0 + 1, (py + 1) * VideoHeight / picture.height);
        for (int px = 0; px < picture.width; ++px) {
            const int x0 = px * VideoWidth / picture.width;
            const int x1 = std::max(x0 + 1, (px + 1) * VideoWidth / picture.width);
            int sum[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    const size_t colour = frame[static_cast<size_t>(y * VideoWidth + x)];
                    for (int c = 0; c < 3; ++c) {
                        sum[c] += palette[colour * 3 + static_cast<size_t>(c)] & 0x3F;
                    }
                }
            }
            // With count 1, a register value of 63 gives (16065 + 31) / 63 = 255 and 32 gives 130.
            const int count = (y1 - y0) * (x1 - x0);
            uint32_t rgb = 0;
            for (int c = 0; c < 3; ++c) {
                // 6-bit register values to 8-bit components, rounded.
                rgb = (rgb << 8) |
                      static_cast<uint32_t>((sum[c] * 255 + count * 63 / 2) / (count * 63));
            }
            pixels[static_cast<size_t>(py * picture.width + px)] = rgb;
        }
    }
    return pixels;
}

std::string TermRenderPicture(const TermPicture& picture, const std::vector<uint32_t>& pixels,
                              std::vector<uint64_t>& shown, TermColourDepth depth) {
    const int cellRows = (picture.height + 1) / 2;
    // Entries already there keep what they recorded; cells added by the resize start as unknown.
    shown.resize(static_cast<size_t>(cellRows * picture.width), 0);
    std::string out;
    for (int cy = 0; cy < cellRows; ++cy) {
        bool placed = false;
        for (int cx = 0; cx < picture.width; ++cx) {
            const uint32_t top = pixels[static_cast<size_t>(2 * cy * picture.width + cx)];
            // With an odd height the last cell row has no bottom pixel and shows black below.
            const uint32_t bottom =
                2 * cy + 1 < picture.height
                    ? pixels[static_cast<size_t>((2 * cy + 1) * picture.width + cx)]
                    : 0;
            const uint64_t cell = kKnown | (uint64_t{top} << 24) | bottom;
            uint64_t& was = shown[static_cast<size_t>(cy * picture.width + cx)];
            // A skipped cell leaves the cursor behind, so the next changed cell needs its own
            // cursor move.
            if (was == cell) {
                placed = false;
                continue;
            }
            was = cell;
            if (!placed) {
                out += "\x1b[" + std::to_string(picture.row + cy + 1) + ";" +
                       std::to_string(picture.col + cx + 1) + "H";
                placed = true;
            }
            // Attributes are reset before each cell so nothing of an earlier cell's colours
            // carries over.
            out += "\x1b[0";
            AppendColour(out, 38, top, depth);
            AppendColour(out, 48, bottom, depth);
            out += "m\u2580";
        }
    }
    // Nothing at all is written when every cell was already right.
    if (!out.empty()) {
        out += "\x1b[0m";
    }
    return out;
}
