#pragma once

#include "platform/frontends/layer.h"

#include <cstdint>
#include <span>
#include <string>

#include "platform/frontends/term_layout.h"

// Some of the picture's cells (all of them for the whole picture) as one
// image of the kitty graphics protocol: the cells in pixels, sent as RGB
// compressed with zlib (the picture's runs and repeated rows make it a small
// fraction of its pixels) and shown in exactly those cells, from their first
// cell, with the id and z-index `id`, so that an image with a larger id is
// drawn over those before it. Appends to `out`.
void TermKittyDraw(const TermPictureCut& cut, int id, std::span<const uint8_t> frame,
                   std::span<const uint8_t> palette, std::string& out);

// The zlib level the images are compressed at from now on (TermZlibLevel
// until this is called); the preview benchmark sets each in turn.
void TermKittyUseZlibLevel(int level);
