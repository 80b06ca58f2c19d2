#pragma once

#include "platform/frontends/layer.h"

#include <cstdint>
#include <span>
#include <vector>

// A zlib stream (a deflate stream with its header and Adler-32 check) of an
// image whose rows repeat, as a picture at a whole-number scale does: each
// row is the one above again or a handful of runs of one pixel. No search:
// every copy is of the pixel before, of the row above or of the same row
// further up, the longest of them at each place, so the time follows the
// runs and the copies, not the pixels. Each block gets whichever of codes
// made from its own symbols' counts, deflate's fixed codes or its bytes as
// they are is smallest, and any inflater reads it.

// `rows` holds the distinct rows, each of the same number of bytes, a
// multiple of `pixelBytes`; image row y is rows[rowOf[y]].
std::vector<uint8_t> TermZlibImage(std::span<const std::vector<uint8_t>> rows,
                                   std::span<const int> rowOf, int pixelBytes);
