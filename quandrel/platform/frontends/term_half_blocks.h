#pragma once

#include "platform/frontends/layer.h"

#include <cstdint>
#include <span>
#include <string>

#include "platform/frontends/term_layout.h"

// The picture at a whole-number scale in character cells, written straight
// from the frame buffer: each cell two terminal pixels, an upper and a lower
// half block (or a blank) in its foreground and background colours, the
// picture at `place` (in TermLayoutCellPixels's pixels) on colour 0. Only the
// cells that differ from `shown` go out (all of them, the screen cleared
// first, when `shown` does not know the terminal's cells); a colour is sent
// only when it changes and a run of equal cells as one where the terminal
// repeats characters. Appends to `out` and updates `shown`, the place with
// its cells.
void TermHalfBlocksDraw(const TermPictureTarget& target, const TermPicturePlace& place,
                        std::span<const uint8_t> frame, std::span<const uint8_t> palette,
                        TermPictureShown& shown, std::string& out);
