#pragma once

#include "platform/frontends/layer.h"

#include <cstdint>
#include <span>
#include <string>

#include "platform/frontends/term_layout.h"

// Some of the picture's cells (all of them for the whole picture) as one
// sixel image in the palette's own colours: each VGA colour that the image
// holds is one colour register (its number the colour's), so that every
// pixel is exactly its VGA pixel's register; the cells in pixels, placed at
// their first cell. Runs of equal columns go out once with their repeat
// count. Appends to `out`.
//
// Sixel colours are percentages: a register holds the VGA colour's 8-bit
// components (TermPaletteRgb) to the nearest percent.
void TermSixelDraw(const TermPictureCut& cut, std::span<const uint8_t> frame,
                   std::span<const uint8_t> palette, std::string& out);

// The percent (0 to 100) that a sixel colour register holds for an 8-bit
// colour component.
int TermSixelPercent(uint8_t component);
