#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "editor/row_kind.h"
#include "platform/console/viewport.h"
#include "screen/editor_state.h"
#include "tables/game_tables.h"

// The thing editor, described once: where each row stands, what it shows and
// how the keys treat it. Drawing, the cursor keys, the mouse and the command
// keys all read this table.

// A panel of the thing editor: its bit of the repaint mask and its box.
struct ThingPanelBox {
    int16_t panel;
    ScreenRect box;
};

inline constexpr ThingPanelBox ThingPanels[] = {
    {.panel = MainPanel, .box = {3, 12, 33, 25}},   {.panel = SoundPanel, .box = {39, 3, 77, 11}},
    {.panel = FramePanel, .box = {36, 14, 77, 25}}, {.panel = BitsPanel, .box = {10, 28, 70, 47}},
    {.panel = HeaderPanel, .box = {3, 3, 36, 9}},
};

// The box of a panel.
constexpr ScreenRect ThingPanelRect(int16_t panel) {
    for (const ThingPanelBox& entry : ThingPanels) {
        if (entry.panel == panel) {
            return entry.box;
        }
    }
    return {};
}

// The cells inside a box's frame on one line.
constexpr Cells InsideOf(int16_t panel) {
    const ScreenRect box = ThingPanelRect(panel);
    return {box.left + 1, box.right - 1};
}

// One row of the thing editor. Rows 1..23 show record fields, rows 24..55
// bits 0..31 of the bits field as check boxes.
struct ThingRow {
    int row = 0;    // the view's fieldNumber
    int field = -1; // the record field shown; a bit's row shows ThingField::bits
    int bit = -1;   // the bit of a RowKind::Bit row
    RowKind kind = RowKind::Number;
    int16_t panel = 0; // repainted with the row
    int column = 0;    // Up and Down cycle within a column, Left and Right step between them
    int line = 0;      // the screen row
    int label = 0;     // where the label starts (a bit's number)
    Cells value{};     // the value's cells (a bit's check box)
    Cells name{};      // the name of the sound or frame, in brackets; a bit's name
    Cells hit{};       // the cells on which a click selects the row
};

namespace thing_rows_detail {

inline constexpr Cells MainValue = {22, 32};
inline constexpr Cells SoundValue = {56, 67};
inline constexpr Cells SoundName = {69, 74};
inline constexpr Cells FrameValue = {58, 68};
inline constexpr Cells FrameName = {70, 74};

// Bits 0..15 stand in the left half of the bits panel, 16..31 in the right.
constexpr ThingRow BitRow(int bit) {
    const bool left = bit < 16;
    const int number = left ? 12 : 42;
    return {.row = 24 + bit,
            .field = ThingField::bits,
            .bit = bit,
            .kind = RowKind::Bit,
            .panel = BitsPanel,
            .column = left ? 3 : 4,
            .line = left ? bit + 30 : bit + 14,
            .label = number,
            .value = {number + 3, number + 5},
            .name = {number + 7, number + 29},
            .hit = {number, left ? 41 : ThingPanelRect(BitsPanel).right - 1}};
}

using enum RowKind;

constexpr std::array<ThingRow, 55> MakeThingRows() {
    std::array<ThingRow, 55> rows = {{
        {.row = 1,
         .field = ThingField::idNumber,
         .kind = Number,
         .panel = MainPanel,
         .column = 0,
         .line = 14,
         .label = 6,
         .value = MainValue,
         .hit = InsideOf(MainPanel)},
        {.row = 2,
         .field = ThingField::hitPoints,
         .kind = Number,
         .panel = MainPanel,
         .column = 0,
         .line = 15,
         .label = 6,
         .value = MainValue,
         .hit = InsideOf(MainPanel)},
        {.row = 3,
         .field = ThingField::speed,
         .kind = Number,
         .panel = MainPanel,
         .column = 0,
         .line = 16,
         .label = 6,
         .value = MainValue,
         .hit = InsideOf(MainPanel)},
        {.row = 4,
         .field = ThingField::width,
         .kind = Number,
         .panel = MainPanel,
         .column = 0,
         .line = 17,
         .label = 6,
         .value = MainValue,
         .hit = InsideOf(MainPanel)},
        {.row = 5,
         .field = ThingField::height,
         .kind = Number,
         .panel = MainPanel,
         .column = 0,
         .line = 18,
         .label = 6,
         .value = MainValue,
         .hit = InsideOf(MainPanel)},
        {.row = 6,
         .field = ThingField::missileDamage,
         .kind = Number,
         .panel = MainPanel,
         .column = 0,
         .line = 19,
         .label = 6,
         .value = MainValue,
         .hit = InsideOf(MainPanel)},
        {.row = 7,
         .field = ThingField::reactionTime,
         .kind = Number,
         .panel = MainPanel,
         .column = 0,
         .line = 20,
         .label = 6,
         .value = MainValue,
         .hit = InsideOf(MainPanel)},
        {.row = 8,
         .field = ThingField::painChance,
         .kind = Number,
         .panel = MainPanel,
         .column = 0,
         .line = 21,
         .label = 6,
         .value = MainValue,
         .hit = InsideOf(MainPanel)},
        {.row = 9,
         .field = ThingField::mass,
         .kind = Number,
         .panel = MainPanel,
         .column = 0,
         .line = 22,
         .label = 6,
         .value = MainValue,
         .hit = InsideOf(MainPanel)},
        {.row = 10,
         .field = ThingField::bits,
         .kind = BitsNumber,
         .panel = MainPanel,
         .column = 0,
         .line = 23,
         .label = 6,
         .value = MainValue,
         .hit = InsideOf(MainPanel)},

        {.row = 11,
         .field = ThingField::alertSound,
         .kind = SoundRef,
         .panel = SoundPanel,
         .column = 1,
         .line = 5,
         .label = 41,
         .value = SoundValue,
         .name = SoundName,
         .hit = InsideOf(SoundPanel)},
        {.row = 12,
         .field = ThingField::attackSound,
         .kind = SoundRef,
         .panel = SoundPanel,
         .column = 1,
         .line = 6,
         .label = 41,
         .value = SoundValue,
         .name = SoundName,
         .hit = InsideOf(SoundPanel)},
        {.row = 13,
         .field = ThingField::painSound,
         .kind = SoundRef,
         .panel = SoundPanel,
         .column = 1,
         .line = 7,
         .label = 41,
         .value = SoundValue,
         .name = SoundName,
         .hit = InsideOf(SoundPanel)},
        {.row = 14,
         .field = ThingField::deathSound,
         .kind = SoundRef,
         .panel = SoundPanel,
         .column = 1,
         .line = 8,
         .label = 41,
         .value = SoundValue,
         .name = SoundName,
         .hit = InsideOf(SoundPanel)},
        {.row = 15,
         .field = ThingField::actionSound,
         .kind = SoundRef,
         .panel = SoundPanel,
         .column = 1,
         .line = 9,
         .label = 41,
         .value = SoundValue,
         .name = SoundName,
         .hit = InsideOf(SoundPanel)},

        {.row = 16,
         .field = ThingField::normalFrame,
         .kind = FrameRef,
         .panel = FramePanel,
         .column = 2,
         .line = 16,
         .label = 38,
         .value = FrameValue,
         .name = FrameName,
         .hit = InsideOf(FramePanel)},
        {.row = 17,
         .field = ThingField::movingFrame,
         .kind = FrameRef,
         .panel = FramePanel,
         .column = 2,
         .line = 17,
         .label = 38,
         .value = FrameValue,
         .name = FrameName,
         .hit = InsideOf(FramePanel)},
        {.row = 18,
         .field = ThingField::injuryFrame,
         .kind = FrameRef,
         .panel = FramePanel,
         .column = 2,
         .line = 18,
         .label = 38,
         .value = FrameValue,
         .name = FrameName,
         .hit = InsideOf(FramePanel)},
        {.row = 19,
         .field = ThingField::closeAttackFrame,
         .kind = FrameRef,
         .panel = FramePanel,
         .column = 2,
         .line = 19,
         .label = 38,
         .value = FrameValue,
         .name = FrameName,
         .hit = InsideOf(FramePanel)},
        {.row = 20,
         .field = ThingField::farAttackFrame,
         .kind = FrameRef,
         .panel = FramePanel,
         .column = 2,
         .line = 20,
         .label = 38,
         .value = FrameValue,
         .name = FrameName,
         .hit = InsideOf(FramePanel)},
        {.row = 21,
         .field = ThingField::deathFrame,
         .kind = FrameRef,
         .panel = FramePanel,
         .column = 2,
         .line = 21,
         .label = 38,
         .value = FrameValue,
         .name = FrameName,
         .hit = InsideOf(FramePanel)},
        {.row = 22,
         .field = ThingField::explodingFrame,
         .kind = FrameRef,
         .panel = FramePanel,
         .column = 2,
         .line = 22,
         .label = 38,
         .value = FrameValue,
         .name = FrameName,
         .hit = InsideOf(FramePanel)},
        {.row = 23,
         .field = ThingField::respawnFrame,
         .kind = FrameRef,
         .panel = FramePanel,
         .column = 2,
         .line = 23,
         .label = 38,
         .value = FrameValue,
         .name = FrameName,
         .hit = InsideOf(FramePanel)},
    }};
    for (int bit = 0; bit < 32; ++bit) {
        rows[static_cast<size_t>(23 + bit)] = BitRow(bit);
    }
    return rows;
}

} // namespace thing_rows_detail

// Indexed by row - 1.
inline constexpr std::array<ThingRow, 55> ThingRows = thing_rows_detail::MakeThingRows();

inline constexpr int ThingFieldRows = 23; // rows 1..23 show fields, the rest bits
inline constexpr int ThingLastRow = static_cast<int>(ThingRows.size());
inline constexpr int ThingColumnCount = 5;

// Entry n - 1 is row n, and each column's rows follow one another, columns in
// order, as the lookups below rely on.
constexpr bool ThingRowsInOrder() {
    for (size_t i = 0; i < ThingRows.size(); ++i) {
        const int previousColumn = i == 0 ? 0 : ThingRows[i - 1].column;
        if (ThingRows[i].row != static_cast<int>(i) + 1 ||
            ThingRows[i].column - previousColumn > 1 || ThingRows[i].column < previousColumn) {
            return false;
        }
    }
    return ThingRows.back().column == ThingColumnCount - 1;
}
static_assert(ThingRowsInOrder());

// The row's entry; row 1's for a number outside 1..ThingLastRow.
const ThingRow& ThingRowAt(int row);

// The record field of a thing editor row, or -1 for a row outside 1..23.
int ThingRowField(int row);

// Whether the current profile's records hold the row's field: the respawn
// frame is missing from profile 0's, and its row is neither drawn nor edited.
bool ThingRowShown(const ThingRow& row);

// The rows of column 0..4, in order.
std::span<const ThingRow> ThingColumnRows(int column);

// The column that holds a row.
int ThingColumnOfRow(int row);
