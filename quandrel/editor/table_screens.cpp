/*
 * Draws the weapon screen and the frame, sound and sprite lists, and maps screen cells to weapon
 * rows. Each list supplies a ListLayout and leaves paging to DrawListScreen. Each layout's row
 * drawer prints the record number and name, and PutListColumns prints the columns, marking changed
 * values through ValueChanged. The weapon screen draws its box, labels and brackets only on a full
 * redraw, but draws its values on any redraw. It reads them from Tables() and marks changes row by
 * row; rows 2 and 3 read the ammo arrays through the weapon's ammo type.
 */
#include "editor/table_screens.h"

#include <string>

#include "editor/change_marks.h"
#include "editor/list_columns.h"
#include "editor/list_page.h"
#include "editor/weapon_rows.h"
#include "platform/console/console.h"
#include "platform/console/format.h"
#include "screen/editor_state.h"
#include "screen/item_names.h"
#include "screen/screen.h"
#include "screen/screen_focus.h"
#include "tables/game_tables.h"
#include "tables/table_names.h"
#include "tables/version_profile.h"

namespace {

// Whether weapon row 1..8 differs from the game's own: rows 2 and 3 show
// the ammo arrays' entries of the weapon's ammo type.
bool WeaponRowChanged(int weapon, int row) {
    // The ammo arrays are indexed by ammo type: row 2 maps to ammo field 1, the maximum, and row 3
    // to field 2, the amount per item.
    if (row == 2 || row == 3) {
        const int ammo = WeaponValue(Tables(), weapon, WeaponField::ammoType);
        return ValueChanged(ChangeTable::Ammo, ammo, row - 1);
    }
    return ValueChanged(ChangeTable::Weapon, weapon, row);
}

// --- The weapon screen ---

// The lines above the rows: which weapon it is and its ammo type's name.
constexpr const char* WeaponHeaderLabels[] = {"Weapon number:", "Weapon name:", "Ammo type:"};
// The column where the three header values start, beside their labels.
constexpr int WeaponShownColumn = 39;

// Shown where the ammo type indexes nothing; padded over the widest value the
// line can hold so that no digit of an earlier value stays behind.
std::string NotApplicable(int width) {
    // This text is eight characters; a wider field is padded with blanks, and a narrower one still
    // gets all eight.
    std::string text = "N/A     ";
    if (static_cast<int>(text.size()) < width) {
        text.resize(static_cast<size_t>(width), ' ');
    }
    return text;
}

std::string AmmoTypeName(int weapon) {
    const int ammoType = WeaponValue(Tables(), weapon, WeaponField::ammoType);
    // Padded to 9 like NotApplicable(9), so either text fully covers whatever was shown before.
    if (ammoType >= 0 && ammoType < static_cast<int>(AmmoNames.size())) {
        return Format("%-9s", AmmoNames[ammoType]);
    }
    return NotApplicable(9);
}

// The value text of a weapon row.
std::string WeaponRowValue(int weapon, const WeaponRow& row) {
    const GameTables& tables = Tables();
    const char* format = Editor().numberFormat;
    if (!IsAmmoArrayRow(row)) {
        return FormatValue(format, WeaponValue(tables, weapon, row.field));
    }
    const int ammoType = WeaponValue(tables, weapon, WeaponField::ammoType);
    // The arrays exist only for the profile's ammo types. Any other type shows N/A over 11 columns
    // in decimal mode and 9 otherwise.
    if (ammoType < 0 || ammoType >= CurrentProfile().ammoCount) {
        return NotApplicable(Editor().decimalMode ? 11 : 9);
    }
    return FormatValue(format, row.kind == RowKind::MaxAmmo ? MaxAmmo(tables, ammoType)
                                                            : AmmoPerItem(tables, ammoType));
}

bool HasName(const WeaponRow& row) {
    // A row without a frame name has its last column before its first.
    return row.name.last >= row.name.first;
}

// --- The frame list ---

std::string FrameColumnText(int frame, const ListColumn& column) {
    const int32_t value = FrameValue(Tables(), frame, column.field);
    if (column.kind == RowKind::BrightMark) {
        return (value & FrameBrightBit) ? "[X]" : "[ ]";
    }
    // The sub-number field also holds the bright mark, so only the SpriteSubNumberMask bits are
    // printed.
    if (column.field == FrameField::spriteSubNumber) {
        return ListColumnNumber(column, value & SpriteSubNumberMask);
    }
    return ListColumnNumber(column, value);
}

void DrawFrameRow(int frame, int row, bool current) {
    // Frames are numbered from 0 on screen.
    PutText(7, row, Format("%4d", frame));
    PutName(16, row, FrameName(frame), 5, 6);
    PutListColumns(FrameColumns, frame, row, current, FrameColumnText,
                   [](int record, int n) { return ValueChanged(ChangeTable::Frame, record, n); });
}

constexpr ListLayout FrameListLayout = {
    4,
    3,
    76,
    47,
    7,
    "Frame             Sprite   Bright  Next                  Code",
    "Number   Name     # sub#   Sprite  Frame #   Duration   Pointer",
    FrameColumns,
    DrawFrameRow};

// --- The sound list ---

std::string SoundColumnText(int sound, const ListColumn& column) {
    const int32_t value = SoundValue(Tables(), sound, column.field);
    return ListColumnNumber(column, column.kind == RowKind::TextOffset ? PointerToTextOffset(value)
                                                                       : value);
}

void DrawSoundRow(int record, int row, bool current) {
    // Sounds are shown numbered from 1, and their names are looked up by that number.
    PutText(19, row, Format("%4d", record + 1));
    PutName(35, row, SoundName(record + 1), 6, 12);
    PutListColumns(SoundColumns, record, row, current, SoundColumnText,
                   [](int sound, int n) { return ValueChanged(ChangeTable::Sound, sound, n); });
}

constexpr ListLayout SoundListLayout = {16,
                                        3,
                                        64,
                                        47,
                                        19,
                                        "Sound   Text",
                                        "Number  Offset   Name     0 / 1    \"Value\"",
                                        SoundColumns,
                                        DrawSoundRow};

// --- The sprite list ---

std::string SpriteColumnText(int sprite, const ListColumn& column) {
    return ListColumnNumber(column, PointerToTextOffset(SpritePointer(Tables(), sprite)));
}

void DrawSpriteRow(int sprite, int row, bool current) {
    // Sprites are numbered from 0; the name is drawn at column 46, to the right of the offset
    // column.
    PutText(29, row, Format("%4d", sprite));
    PutListColumns(SpriteColumns, sprite, row, current, SpriteColumnText,
                   [](int record, int n) { return ValueChanged(ChangeTable::Sprite, record, n); });
    PutName(46, row, SpriteName(sprite), 4, 8);
}

constexpr ListLayout SpriteListLayout = {
    26,           3, 54, 47, 29, "Sprite   Text    Sprite", "Number   Offset  Name", SpriteColumns,
    DrawSpriteRow};

} // namespace

void DrawWeaponScreen() {
    const EditorState& editor = Editor();
    // With nothing to redraw, the screen keeps what it already shows.
    if (editor.redrawLevel == RedrawLevel::None) {
        return;
    }
    const ScreenView& view = EditorView(ScreenId::WeaponEditor);
    const int weapon = view.itemIndex;
    const ScreenRect box = WeaponBox;
    const WeaponRow& current = WeaponRowAt(view.fieldNumber);
    // Three areas around the current row: its value cell, then its whole line inside the box, then
    // the box with its shadow.
    FocusOnScreen({{current.value.first, current.line, current.value.last, current.line},
                   {WeaponLabelColumn, current.line, box.right - 1, current.line},
                   WithShadow(box)});
    // Only a full redraw draws the frame, labels and name brackets; the values below are written
    // at every other redraw level too.
    if (editor.redrawLevel == RedrawLevel::Full) {
        DrawBox(DoubleBorder, PanelAttr, box.left, box.top, box.right, box.bottom);
        ConSetAttr(PanelAttr);
        for (int k = 0; k < 3; ++k) {
            PutText(WeaponLabelColumn, WeaponFirstLine + k, WeaponHeaderLabels[k]);
        }
        for (const WeaponRow& row : WeaponRows) {
            PutText(WeaponLabelColumn, row.line, row.label);
            if (HasName(row)) {
                // The brackets sit just outside the name's columns, so the name fills the space
                // between them.
                PutText(row.name.first - 1, row.line, "[");
                PutText(row.name.last + 1, row.line, "]");
            }
        }
    }
    ConSetAttr(PanelAttr);
    PutText(WeaponShownColumn, WeaponFirstLine, Format("%-2d", weapon + 1));
    // The weapon number is shown from 1, and an index outside WeaponNames shows an empty name.
    const char* name =
        weapon >= 0 && weapon < static_cast<int>(WeaponNames.size()) ? WeaponNames[weapon] : "";
    PutText(WeaponShownColumn, WeaponFirstLine + 1, Format("%-16s", name));
    // The ammo type line is given the width of the first row's value field.
    const int room = WeaponRows[0].value.last - WeaponRows[0].value.first + 1;
    PutValue(WeaponShownColumn, WeaponFirstLine + 2, AmmoTypeName(weapon), room);
    for (const WeaponRow& row : WeaponRows) {
        // The row's attribute is set by whether it changed before its value is drawn.
        FieldAttr(row.row, WeaponRowChanged(weapon, row.row));
        PutValue(row.value.first, row.line, WeaponRowValue(weapon, row),
                 row.value.last - row.value.first + 1);
        if (HasName(row)) {
            // A named row's value is a frame number, and its frame name fills the bracketed
            // columns.
            const int frame = WeaponValue(Tables(), weapon, row.field);
            const int width = row.name.last - row.name.first + 1;
            PutName(row.name.first, row.line, FrameName(frame), width, width);
        }
    }
}

int WeaponEditorRowAt(int column, int line) {
    // Only cells strictly inside the box's borders count. The row is then found by line alone, so
    // the header lines give 0.
    if (column <= WeaponBox.left || column >= WeaponBox.right) {
        return 0;
    }
    for (const WeaponRow& row : WeaponRows) {
        if (row.line == line) {
            return row.row;
        }
    }
    return 0;
}

void DrawFrameList() {
    // All three lists share DrawListScreen; only the layout differs.
    DrawListScreen(FrameListLayout);
}

void DrawSoundList() {
    DrawListScreen(SoundListLayout);
}

void DrawSpriteList() {
    DrawListScreen(SpriteListLayout);
}
