#pragma once

#include "platform/frontends/layer.h"

#include <cstdint>
#include <span>
#include <vector>

// A zlib stream (a deflate stream with its header and Adler-32 check) of an
// image whose rows repeat, as a picture at a whole-number scale does, made by
// the zlib library at `level`. `rows` holds the distinct rows; image row y is
// rows[rowOf[y]]. The time follows the distinct rows and the rows unlike the
// one above, not the pixels. Empty when zlib fails, which it does only when
// it cannot have its memory.
std::vector<uint8_t> TermZlibImage(std::span<const std::vector<uint8_t>> rows,
                                   std::span<const int> rowOf, int level);

// The level kitty's images are compressed at: past it the imp's picture
// shrinks by much less than its time grows (the preview benchmark prints each
// level's bytes and processor time).
inline constexpr int TermZlibLevel = 7;
