#include "editor/table_screens.h"

#include <string>

#include "editor/list_page.h"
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

// --- The weapon screen ---

constexpr ScreenRect WeaponBox = {20, 18, 60, 32};
constexpr int WeaponLabelColumn = 22;
constexpr int WeaponValueColumn = 39;
constexpr int WeaponNameColumn = 53; // a frame's name, in brackets
constexpr int WeaponFirstRow = 20;
constexpr int WeaponFirstFrameLine = 6;
constexpr int WeaponLineCount = 11;

// Lines 0..2 show the weapon and its ammo type; lines 3..10 are editable
// rows 1..8.
constexpr const char* WeaponLineLabels[WeaponLineCount] = {
    "Weapon number:",  "Weapon name:",    "Ammo type:",      "Ammo number:",
    "Init. max ammo:", "Ammo per item:",  "Bobbing1 frame:", "Bobbing2 frame:",
    "Bobbing3 frame:", "Shooting frame:", "Firing frame:"};

// Shown where the ammo type indexes nothing; padded over the widest value the
// line can hold so that no digit of an earlier value stays behind.
std::string NotApplicable(int width) {
    std::string text = "N/A     ";
    if (static_cast<int>(text.size()) < width) {
        text.resize(static_cast<size_t>(width), ' ');
    }
    return text;
}

// The value text of weapon line 2..10.
std::string WeaponLineValue(int weapon, int line) {
    const GameTables& tables = Tables();
    const int ammoType = WeaponValue(tables, weapon, WeaponField::ammoType);
    const int ammoCount = CurrentProfile().ammoCount;
    const char* format = Editor().numberFormat;
    const int valueWidth = Editor().decimalMode ? 11 : 9;
    switch (line) {
    case 2:
        if (ammoType >= 0 && ammoType < static_cast<int>(AmmoNames.size())) {
            return Format("%-9s", AmmoNames[ammoType]);
        }
        return NotApplicable(9);
    case 3:
        return FormatValue(format, ammoType);
    case 4:
    case 5:
        if (ammoType >= 0 && ammoType < ammoCount) {
            return FormatValue(format, line == 4 ? MaxAmmo(tables, ammoType)
                                                 : AmmoPerItem(tables, ammoType));
        }
        return NotApplicable(valueWidth);
    default:
        return FormatValue(format, WeaponValue(tables, weapon, line - WeaponFirstFrameLine + 1));
    }
}

// --- The frame list ---

constexpr ListField FrameFields[] = {{22, 5}, {27, 8}, {35, 7}, {42, 10}, {52, 9}, {61, 15}};

void DrawFrameRow(int frame, int row, bool current) {
    const GameTables& tables = Tables();
    const int sub = FrameValue(tables, frame, FrameField::spriteSubNumber);
    PutText(7, row, Format("%4d", frame));
    PutName(16, row, FrameName(frame), 5, 6);
    PutListField(FrameFields, 1, row,
                 FormatValue(BaseFormat("%5lX", "%5ld"),
                             FrameValue(tables, frame, FrameField::spriteNumber)),
                 current);
    PutListField(FrameFields, 2, row,
                 FormatValue(BaseFormat("%3lX", "%3ld"), sub & SpriteSubNumberMask), current);
    PutListField(FrameFields, 3, row, (sub & FrameBrightBit) ? "[X]" : "[ ]", current);
    PutListField(
        FrameFields, 4, row,
        FormatValue(BaseFormat("%4lX", "%4ld"), FrameValue(tables, frame, FrameField::nextFrame)),
        current);
    PutListField(
        FrameFields, 5, row,
        FormatValue(BaseFormat("%8lX", "%8ld"), FrameValue(tables, frame, FrameField::duration)),
        current);
    PutListField(
        FrameFields, 6, row,
        FormatValue(BaseFormat("%8lX", "%8ld"), FrameValue(tables, frame, FrameField::codePointer)),
        current);
}

constexpr ListLayout FrameListLayout = {
    4,
    3,
    76,
    47,
    7,
    "Frame             Sprite   Bright  Next                  Code",
    "Number   Name     # sub#   Sprite  Frame #   Duration   Pointer",
    FrameFields,
    DrawFrameRow};

// --- The sound list ---

constexpr ListField SoundFields[] = {{27, 8}, {47, 9}, {56, 8}};

void DrawSoundRow(int record, int row, bool current) {
    const GameTables& tables = Tables();
    PutText(19, row, Format("%4d", record + 1));
    PutListField(
        SoundFields, 1, row,
        FormatValue(BaseFormat("%4lX", "%4ld"),
                    PointerToTextOffset(SoundValue(tables, record, SoundField::namePointer))),
        current);
    PutName(35, row, SoundName(record + 1), 6, 12);
    PutListField(
        SoundFields, 2, row,
        FormatValue(BaseFormat("%-8lX", "%-8ld"), SoundValue(tables, record, SoundField::zeroOne)),
        current);
    PutListField(
        SoundFields, 3, row,
        FormatValue(BaseFormat("%-8lX", "%-8ld"), SoundValue(tables, record, SoundField::value)),
        current);
}

constexpr ListLayout SoundListLayout = {16,
                                        3,
                                        64,
                                        47,
                                        19,
                                        "Sound   Text",
                                        "Number  Offset   Name     0 / 1    \"Value\"",
                                        SoundFields,
                                        DrawSoundRow};

// --- The sprite list ---

constexpr ListField SpriteFields[] = {{38, 8}};

void DrawSpriteRow(int sprite, int row, bool current) {
    PutText(29, row, Format("%4d", sprite));
    PutListField(SpriteFields, 1, row,
                 FormatValue(BaseFormat("%4lX", "%4ld"),
                             PointerToTextOffset(SpritePointer(Tables(), sprite))),
                 current);
    PutName(46, row, SpriteName(sprite), 4, 8);
}

constexpr ListLayout SpriteListLayout = {
    26,           3, 54, 47, 29, "Sprite   Text    Sprite", "Number   Offset  Name", SpriteFields,
    DrawSpriteRow};

} // namespace

void DrawWeaponScreen() {
    const EditorState& editor = Editor();
    if (editor.redrawLevel == RedrawLevel::None) {
        return;
    }
    const ScreenView& view = EditorView(ScreenId::WeaponEditor);
    const int weapon = view.itemIndex;
    const ScreenRect box = WeaponBox;
    const int y = WeaponFirstRow + 2 + view.fieldNumber;
    FocusOnScreen({{WeaponValueColumn, y, WeaponNameColumn - 2, y},
                   {WeaponLabelColumn, y, box.right - 1, y},
                   WithShadow(box)});
    if (editor.redrawLevel == RedrawLevel::Full) {
        DrawBox(DoubleBorder, PanelAttr, box.left, box.top, box.right, box.bottom);
        ConSetAttr(PanelAttr);
        for (int line = 0; line < WeaponLineCount; ++line) {
            PutText(WeaponLabelColumn, WeaponFirstRow + line, WeaponLineLabels[line]);
            if (line >= WeaponFirstFrameLine) {
                PutText(WeaponNameColumn - 1, WeaponFirstRow + line, "[");
                PutText(58, WeaponFirstRow + line, "]");
            }
        }
    }
    ConSetAttr(PanelAttr);
    PutText(WeaponValueColumn, WeaponFirstRow, Format("%-2d", weapon + 1));
    const char* name =
        weapon >= 0 && weapon < static_cast<int>(WeaponNames.size()) ? WeaponNames[weapon] : "";
    PutText(WeaponValueColumn, WeaponFirstRow + 1, Format("%-16s", name));
    for (int line = 2; line < WeaponLineCount; ++line) {
        FieldAttr(line - 2);
        PutValue(WeaponValueColumn, WeaponFirstRow + line, WeaponLineValue(weapon, line),
                 WeaponNameColumn - 1 - WeaponValueColumn);
        if (line >= WeaponFirstFrameLine) {
            const int frame = WeaponValue(Tables(), weapon, line - WeaponFirstFrameLine + 1);
            PutName(WeaponNameColumn, WeaponFirstRow + line, FrameName(frame), 5, 5);
        }
    }
}

int WeaponEditorRowAt(int column, int row) {
    // Lines 3..10 of the box are the editable rows 1..8.
    const int line = row - WeaponFirstRow;
    if (column <= WeaponBox.left || column >= WeaponBox.right || line < 3 ||
        line >= WeaponLineCount) {
        return 0;
    }
    return line - 2;
}

void DrawFrameList() {
    DrawListScreen(FrameListLayout);
}

void DrawSoundList() {
    DrawListScreen(SoundListLayout);
}

void DrawSpriteList() {
    DrawListScreen(SpriteListLayout);
}
