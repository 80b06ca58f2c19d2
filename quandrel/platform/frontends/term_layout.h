#pragma once

#include "platform/frontends/layer.h"

#include <cstdint>
#include <span>
#include <vector>

#include "platform/frontends/term_colour.h"

// Where the 320 x 200 graphics screen's picture stands in a terminal: the
// part of the screen that holds it, the whole-number scale that fits, the
// cells it takes; and what the terminal shows of it.

enum class TermPictureMode {
    Cells,    // half blocks (quadrants where the picture is scaled down)
    Sextants, // as Cells, with sextants where the picture is scaled down
    Kitty,    // the kitty graphics protocol
    Sixels,
    Iterm2, // iTerm2's inline images
};

// A rectangle of the graphics screen, in VGA pixels.
struct TermPictureBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The pixels that are not colour 0 with a margin, within the screen; the
// whole screen when every pixel is colour 0.
TermPictureBox TermPictureBounds(std::span<const uint8_t> frame);

// The terminal the picture goes to.
struct TermPictureTarget {
    TermPictureMode mode = TermPictureMode::Cells;
    TermColourDepth depth = TermColoursDirect;
    int cols = 80; // its size in cells
    int rows = 50;
    int cellWidth = 10; // a cell's size in pixels (for the graphics protocols)
    int cellHeight = 20;
    bool repeats = false; // the terminal repeats a character for "\x1b[<n>b"
};

// What the terminal shows of a picture in character cells, so that the next
// picture sends only the cells that differ: each cell's upper and lower
// half's colour code (upper << 32 | lower); empty when not known.
struct TermPictureShown {
    int cols = 0;
    TermColourDepth depth = TermColoursDirect;
    std::vector<uint64_t> cells;
};

// Where and how large the picture stands: `scale` terminal pixels across
// and down for each VGA pixel (a terminal pixel is half a cell in character
// cells), or 0 when the box is scaled down to `width` x `height` terminal
// pixels. The picture takes cells col .. col + cols - 1 and row .. row +
// rows - 1 (from 0), centred in the terminal.
struct TermPictureLayout {
    int scale = 0;
    int width = 0;
    int height = 0;
    int col = 0;
    int row = 0;
    int cols = 0;
    int rows = 0;
};
TermPictureLayout TermLayoutPicture(const TermPictureTarget& target, const TermPictureBox& box);

// The image that the graphics protocols show in the layout's cells: the
// cells' pixels, `width` x `height`, with the picture centred in them from
// (`left`, `top`) at the layout's scale and colour 0 around it.
struct TermPictureRaster {
    int width = 1;
    int height = 1;
    int left = 0;
    int top = 0;
};
TermPictureRaster TermLayoutRaster(const TermPictureTarget& target,
                                   const TermPictureLayout& layout);

// Whether a mode draws with characters (half blocks and finer symbols).
bool TermPictureInCells(TermPictureMode mode);
