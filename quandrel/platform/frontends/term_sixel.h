#pragma once

#include "platform/frontends/layer.h"

#include <cstdint>
#include <span>
#include <string>

#include "platform/frontends/term_layout.h"

// The picture at a whole-number scale as one sixel image in the palette's
// own colours: each VGA colour that the image holds is one colour register
// (its number the colour's), so that every pixel is exactly its VGA pixel's
// register; the layout's cells in pixels (TermLayoutRaster), colour 0 around
// the picture, placed at the layout's first cell. Runs of equal columns go
// out once with their repeat count. Appends to `out`.
//
// Sixel colours are percentages: a register holds the VGA colour's 8-bit
// components (TermPaletteRgb) to the nearest percent.
void TermSixelDraw(const TermPictureTarget& target, const TermPictureLayout& layout,
                   const TermPictureBox& box, std::span<const uint8_t> frame,
                   std::span<const uint8_t> palette, std::string& out);

// The percent (0 to 100) that a sixel colour register holds for an 8-bit
// colour component.
int TermSixelPercent(uint8_t component);
