#pragma once

#include "platform/frontends/layer.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/frontends/term_colour.h"

// The 320 x 200 graphics screen in a terminal. What is shown is the part of
// the screen that holds the picture (its drawn pixels' box with a small
// margin), at the largest whole-number scale that fits the terminal, each
// VGA pixel an exact block of terminal pixels in the palette's colours. Only
// where even one to one does not fit is it scaled down to fill the terminal.
// At a whole-number scale character cells (two pixels to a cell) and kitty's
// images are written here straight from the frame buffer; the library chafa
// draws the rest: pictures scaled down, sixels and iTerm2's images.

enum class TermPictureMode {
    Cells,    // half blocks (quadrants where the picture is scaled down)
    Sextants, // as Cells, with sextants where the picture is scaled down
    Kitty,    // the kitty graphics protocol
    Sixels,
    Iterm2, // iTerm2's inline images
};

// The way pictures go to the terminal that the environment describes (a
// NULL-terminated list of "NAME=value"): QUANDREL_GRAPHICS "kitty", "sixel",
// "iterm2", "cells" or "sextants" when set to one of them; otherwise a
// graphics protocol that chafa knows the terminal to have, and character
// cells for any other terminal and inside tmux or screen, which would pass
// graphics on to a terminal that may not have them.
TermPictureMode TermPictureModeFor(const char* const* environment);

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

// The terminal output that shows the graphics screen: the picture of the
// frame buffer in its palette (6-bit values) on colour 0. Where `shown` knows
// the cells, only those that change are sent; otherwise the screen is cleared
// first. `shown` is then what the terminal shows.
std::string TermRenderPicture(const TermPictureTarget& target, std::span<const uint8_t> frame,
                              std::span<const uint8_t> palette, TermPictureShown& shown);

// The output that takes away what a mode leaves on the terminal beyond its
// cells (kitty's images); empty for the others.
std::string TermClearPictureGraphics(TermPictureMode mode);
