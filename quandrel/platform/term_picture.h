#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The 320 x 200 graphics screen in a terminal: two picture pixels per cell,
// drawn as an upper half block in the top pixel's colour on the bottom
// pixel's colour, scaled to fit the terminal with the mode's 4:3 shape.

enum TermColourDepth { TermColours16, TermColours256, TermColoursDirect };

struct TermPicture {
    int col = 0;    // first cell column, from 0
    int row = 0;    // first cell row, from 0
    int width = 1;  // pixels across (one per cell)
    int height = 1; // pixels down (two per cell)
};

// Where and how large the picture stands in a terminal of the given size.
TermPicture TermPictureLayout(int termCols, int termRows);

// The picture's pixels as 0xRRGGBB, row by row: each the average colour of the
// frame-buffer pixels it covers, in the 6-bit palette.
std::vector<uint32_t> TermSamplePicture(const TermPicture& picture, std::span<const uint8_t> frame,
                                        std::span<const uint8_t> palette);

// The terminal output that changes the cells of `shown` (one entry per cell,
// the picture's cells row by row, 0 for "unknown") into the picture, updating
// `shown`. Cells already showing the right colours are not sent.
std::string TermRenderPicture(const TermPicture& picture, const std::vector<uint32_t>& pixels,
                              std::vector<uint64_t>& shown, TermColourDepth depth);
