#pragma once

#include "platform/frontends/layer.h"

#include <cstdint>
#include <span>
#include <vector>

// A zlib stream (a deflate stream with its header and Adler-32 check) of an
// image whose rows repeat, as a picture at a whole-number scale does: each
// row is the one above again or a handful of runs of one pixel. Every run is
// one pixel and a copy of it, every repeated row a copy of the row above, in
// deflate's fixed codes: no search, so the time follows the runs, not the
// pixels, and any inflater reads it.

// `rows` holds the distinct rows, each of the same number of bytes, a
// multiple of `pixelBytes`; image row y is rows[rowOf[y]].
std::vector<uint8_t> TermZlibImage(std::span<const std::vector<uint8_t>> rows,
                                   std::span<const int> rowOf, int pixelBytes);
