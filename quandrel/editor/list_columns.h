#pragma once

#include <array>

#include "editor/list_page.h"
#include "editor/row_kind.h"
#include "tables/game_tables.h"

// The columns of the list screens, described once: the field each shows and
// stores into, its kind, where it stands and its formats. Drawing, the cursor
// keys, the mouse, the setters and the command keys all read these tables;
// column number n of a screen is its table's entry n - 1.

inline constexpr std::array<ListColumn, 6> FrameColumns = {{
    {.field = FrameField::spriteNumber,
     .kind = RowKind::SpriteRef,
     .place = {22, 5},
     .hexFormat = "%5lX",
     .decimalFormat = "%5ld"},
    {.field = FrameField::spriteSubNumber,
     .kind = RowKind::SpriteRef,
     .place = {27, 8},
     .hexFormat = "%3lX",
     .decimalFormat = "%3ld"},
    {.field = FrameField::spriteSubNumber, .kind = RowKind::BrightMark, .place = {35, 7}},
    {.field = FrameField::nextFrame,
     .kind = RowKind::FrameRef,
     .place = {42, 10},
     .hexFormat = "%4lX",
     .decimalFormat = "%4ld"},
    {.field = FrameField::duration,
     .kind = RowKind::Number,
     .place = {52, 9},
     .hexFormat = "%8lX",
     .decimalFormat = "%8ld"},
    {.field = FrameField::codePointer,
     .kind = RowKind::Number,
     .place = {61, 15},
     .hexFormat = "%8lX",
     .decimalFormat = "%8ld"},
}};

inline constexpr std::array<ListColumn, 3> SoundColumns = {{
    {.field = SoundField::namePointer,
     .kind = RowKind::TextOffset,
     .place = {27, 8},
     .hexFormat = "%4lX",
     .decimalFormat = "%4ld"},
    {.field = SoundField::zeroOne,
     .kind = RowKind::Number,
     .place = {47, 9},
     .hexFormat = "%-8lX",
     .decimalFormat = "%-8ld"},
    {.field = SoundField::value,
     .kind = RowKind::Number,
     .place = {56, 8},
     .hexFormat = "%-8lX",
     .decimalFormat = "%-8ld"},
}};

// The thing list shows; Enter and j open the thing's editor.
inline constexpr std::array<ListColumn, 4> ThingListColumns = {{
    {.field = ThingField::idNumber,
     .kind = RowKind::Number,
     .place = {32, 8},
     .hexFormat = "%8lX",
     .decimalFormat = "%8ld"},
    {.field = ThingField::hitPoints,
     .kind = RowKind::Number,
     .place = {40, 12},
     .hexFormat = "%8lX",
     .decimalFormat = "%8ld"},
    // The speed in its upper or lower 16 bits (ThingListSpeed).
    {.field = ThingField::speed,
     .kind = RowKind::Number,
     .place = {52, 9},
     .hexFormat = "%4X",
     .decimalFormat = "%4d"},
    {.field = ThingField::missileDamage,
     .kind = RowKind::Number,
     .place = {61, 15},
     .hexFormat = "%4lX",
     .decimalFormat = "%4ld"},
}};

// A sprite's name pointer, typed as an offset in the text block.
inline constexpr std::array<ListColumn, 1> SpriteColumns = {{
    {.kind = RowKind::TextOffset, .place = {38, 8}, .hexFormat = "%4lX", .decimalFormat = "%4ld"},
}};

// A string of the text block, edited in its own box.
inline constexpr std::array<ListColumn, 1> TextColumns = {{
    {.kind = RowKind::Number, .place = {14, 63}},
}};
