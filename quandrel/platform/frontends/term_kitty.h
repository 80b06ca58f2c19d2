#pragma once

#include "platform/frontends/layer.h"

#include <cstdint>
#include <span>
#include <string>

#include "platform/frontends/term_layout.h"

// The picture at a whole-number scale as one image of the kitty graphics
// protocol: the layout's cells in pixels, the picture centred in them, sent
// as RGB compressed with zlib (the picture's runs and repeated rows make it a
// small fraction of its pixels) and shown in exactly those cells, from the
// layout's first cell. Appends to `out`.
void TermKittyDraw(const TermPictureTarget& target, const TermPictureLayout& layout,
                   const TermPictureBox& box, std::span<const uint8_t> frame,
                   std::span<const uint8_t> palette, std::string& out);
