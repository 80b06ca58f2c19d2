#pragma once

#include "platform/frontends/layer.h"

#include <cstdint>
#include <span>
#include <string>

#include "platform/frontends/term_colour.h"
#include "platform/frontends/term_layout.h"

// The 320 x 200 graphics screen in a terminal. What is shown is the part of
// the screen that holds the picture (its drawn pixels' box with a small
// margin), at the largest whole-number scale that fits the terminal, each
// VGA pixel an exact block of terminal pixels in the palette's colours. Only
// where even one to one does not fit is it scaled down to fill the terminal.
// A picture drawn at a whole-number scale over the last one (in character
// cells, kitty's images or sixels) keeps its scale and each VGA pixel's
// place while it fits in the same terminal there, so that the frames of an
// animation hold still.
// At a whole-number scale character cells (two pixels to a cell), kitty's
// images and sixels are written here straight from the frame buffer; the
// library chafa draws the rest: pictures scaled down and iTerm2's images.

// The way pictures go to the terminal that the environment describes (a
// NULL-terminated list of "NAME=value"): QUANDREL_GRAPHICS "kitty", "sixel",
// "iterm2", "cells" or "sextants" when set to one of them; otherwise a
// graphics protocol that chafa knows the terminal to have, and character
// cells for any other terminal and inside tmux or screen, which would pass
// graphics on to a terminal that may not have them.
TermPictureMode TermPictureModeFor(const char* const* environment);

// The terminal output that shows the graphics screen: the picture of the
// frame buffer in its palette (6-bit values) on colour 0. Where `shown` knows
// what the terminal shows, only the cells that change are sent: in character
// cells those cells, with kitty's images and sixels one image of the cells
// that hold every change, drawn over the last picture. Otherwise the screen
// is cleared first (and kitty's images deleted). `shown` is then what the
// terminal shows.
std::string TermRenderPicture(const TermPictureTarget& target, std::span<const uint8_t> frame,
                              std::span<const uint8_t> palette, TermPictureShown& shown);

// The output that takes away what a mode leaves on the terminal beyond its
// cells (kitty's images); empty for the others.
std::string TermClearPictureGraphics(TermPictureMode mode);
