#pragma once

#include <array>

#include "editor/row_kind.h"
#include "platform/console/viewport.h"
#include "tables/game_tables.h"
#include "tables/table_names.h"

// The weapon editor, described once: its box, the three lines that show which
// weapon it is, and the rows 1..8 the cursor moves over. Drawing, the cursor
// keys, the mouse, the setter and the command keys all read this table.

inline constexpr ScreenRect WeaponBox = {20, 18, 60, 32};
inline constexpr int WeaponLabelColumn = 22;
inline constexpr int WeaponFirstLine = 20; // the weapon's number; its name and ammo type below

// One editable row of the weapon editor.
struct WeaponRow {
    int row = 0;    // the view's fieldNumber
    int field = -1; // the weapon field shown; -1 on an ammo array's row
    RowKind kind = RowKind::Number;
    int line = 0;           // the screen row
    const char* label = ""; // at WeaponLabelColumn
    Cells value{};          // the value's cells
    Cells name{};           // the frame's name, in brackets
};

namespace weapon_rows_detail {

inline constexpr Cells ValueCells = {39, 51};
inline constexpr Cells NameCells = {53, 57};

} // namespace weapon_rows_detail

// Indexed by row - 1.
inline constexpr std::array<WeaponRow, 8> WeaponRows = {{
    {.row = 1,
     .field = WeaponField::ammoType,
     .kind = RowKind::Number,
     .line = 23,
     .label = "Ammo number:",
     .value = weapon_rows_detail::ValueCells},
    {.row = 2,
     .kind = RowKind::MaxAmmo,
     .line = 24,
     .label = MaxAmmoLabel,
     .value = weapon_rows_detail::ValueCells},
    {.row = 3,
     .kind = RowKind::AmmoPerItem,
     .line = 25,
     .label = AmmoPerItemLabel,
     .value = weapon_rows_detail::ValueCells},
    {.row = 4,
     .field = WeaponField::bobbing1Frame,
     .kind = RowKind::FrameRef,
     .line = 26,
     .label = "Bobbing1 frame:",
     .value = weapon_rows_detail::ValueCells,
     .name = weapon_rows_detail::NameCells},
    {.row = 5,
     .field = WeaponField::bobbing2Frame,
     .kind = RowKind::FrameRef,
     .line = 27,
     .label = "Bobbing2 frame:",
     .value = weapon_rows_detail::ValueCells,
     .name = weapon_rows_detail::NameCells},
    {.row = 6,
     .field = WeaponField::bobbing3Frame,
     .kind = RowKind::FrameRef,
     .line = 28,
     .label = "Bobbing3 frame:",
     .value = weapon_rows_detail::ValueCells,
     .name = weapon_rows_detail::NameCells},
    {.row = 7,
     .field = WeaponField::shootingFrame,
     .kind = RowKind::FrameRef,
     .line = 29,
     .label = "Shooting frame:",
     .value = weapon_rows_detail::ValueCells,
     .name = weapon_rows_detail::NameCells},
    {.row = 8,
     .field = WeaponField::firingFrame,
     .kind = RowKind::FrameRef,
     .line = 30,
     .label = "Firing frame:",
     .value = weapon_rows_detail::ValueCells,
     .name = weapon_rows_detail::NameCells},
}};

inline constexpr int WeaponRowCount = static_cast<int>(WeaponRows.size());

// Entry n - 1 is row n, as WeaponRowAt relies on.
constexpr bool WeaponRowsInOrder() {
    for (size_t i = 0; i < WeaponRows.size(); ++i) {
        if (WeaponRows[i].row != static_cast<int>(i) + 1) {
            return false;
        }
    }
    return true;
}
static_assert(WeaponRowsInOrder());

// The row's entry; row 1's for a number outside 1..WeaponRowCount.
constexpr const WeaponRow& WeaponRowAt(int row) {
    return row >= 1 && row <= WeaponRowCount ? WeaponRows[static_cast<size_t>(row - 1)]
                                             : WeaponRows[0];
}

// Whether a row stores into the ammo arrays.
constexpr bool IsAmmoArrayRow(const WeaponRow& row) {
    return row.kind == RowKind::MaxAmmo || row.kind == RowKind::AmmoPerItem;
}
