#pragma once

#include "platform/frontends/layer.h"

#include <cstdint>
#include <span>

#include "platform/frontends/term_layout.h"

// Where two pictures differ as the graphics protocols show them: every
// terminal pixel in the colour of the frame's pixel that the picture's place
// puts there, colour 0 around it; the box may move and the scale change
// between them.

// The smallest rectangle of cells that holds every terminal pixel where the
// picture of `frame` at `place` differs from that of `oldFrame` at
// `oldPlace`, in the same palette; empty when none differs.
TermCellArea TermPictureChangedCells(const TermPictureTarget& target,
                                     const TermPicturePlace& oldPlace,
                                     std::span<const uint8_t> oldFrame,
                                     const TermPicturePlace& place, std::span<const uint8_t> frame);
