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

// The target with its cell's size in the pixels a picture is placed in: in
// character cells 1 x 2 (a cell's two half blocks), for the graphics
// protocols the cell's size on the screen.
TermPictureTarget TermLayoutCellPixels(const TermPictureTarget& target);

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

// A rectangle of the terminal's cells: columns col .. col + cols - 1 and
// rows row .. row + rows - 1, from 0; empty when cols or rows is 0.
struct TermCellArea {
    int col = 0;
    int row = 0;
    int cols = 0;
    int rows = 0;
};

// An image of some of the picture's cells, at their size in pixels: its
// pixel (x, y) shows the frame's pixel (vgaColumns[x], vgaRows[y]), and
// colour 0 where either is -1 (around the picture).
struct TermPictureCut {
    TermCellArea cells;
    std::vector<int> vgaColumns;
    std::vector<int> vgaRows;
};

// Where a picture stands in the terminal's pixels (counted from the
// terminal's first): its box's first VGA pixel at (x, y), each VGA pixel
// `scale` x `scale` terminal pixels.
struct TermPicturePlace {
    TermPictureBox box;
    int scale = 1;
    int x = 0;
    int y = 0;
};

// The place of the picture of `box` in its layout, centred in its cells.
TermPicturePlace TermLayoutPlace(const TermPictureTarget& target, const TermPictureLayout& layout,
                                 const TermPictureBox& box);

// The cells that hold a picture's place.
TermCellArea TermPlaceCells(const TermPictureTarget& target, const TermPicturePlace& place);

// The cut of `cells` from the picture at `place`: the whole picture's image
// when `cells` are the layout's.
TermPictureCut TermLayoutCut(const TermPictureTarget& target, const TermPicturePlace& place,
                             const TermCellArea& cells);

// The VGA column (or row) that terminal pixel `at` shows of a picture
// `size` VGA pixels long from VGA pixel `first`, drawn at `scale` from
// terminal pixel `origin`; -1 outside it.
inline int TermLayoutVgaPixel(int at, int origin, int scale, int first, int size) {
    const int offset = at - origin;
    return offset >= 0 && offset < size * scale ? first + offset / scale : -1;
}

// What the terminal shows of a picture through a graphics protocol at a
// whole-number scale: the terminal it went to, the palette, the frame and
// the place of its box; `frame` empty when not known. `images` counts the
// images that make it up on the screen, the whole picture's and the
// changes' sent over it since.
struct TermPictureGraphics {
    TermPictureTarget target;
    TermPicturePlace place;
    std::vector<uint8_t> frame;
    std::vector<uint8_t> palette;
    int images = 0;
};

// What the terminal shows of a picture, so that the next picture sends only
// what differs. In character cells each cell's upper and lower half's colour
// code (upper << 32 | lower), empty when not known; the terminal they went
// to (TermLayoutCellPixels's) and where the picture drawn at a whole-number
// scale stands among them.
struct TermPictureShown {
    std::vector<uint64_t> cells;
    TermPictureTarget target;
    TermPicturePlace place;
    TermPictureGraphics graphics;
};

// Whether a mode draws with characters (half blocks and finer symbols).
bool TermPictureInCells(TermPictureMode mode);
