#include "editor/thing_screens.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "editor/field_setters.h"
#include "editor/list_page.h"
#include "platform/console/console.h"
#include "platform/console/format.h"
#include "platform/console/keyboard.h"
#include "screen/editor_state.h"
#include "screen/item_names.h"
#include "screen/saved_rect.h"
#include "screen/screen.h"
#include "screen/screen_focus.h"
#include "tables/game_tables.h"
#include "tables/table_names.h"
#include "tables/version_profile.h"

namespace {

// --- The thing editor ---

// Where a panel's rows stand: row r of the panel's range is on screen row
// r + rowShift, its label at labelColumn and its value at valueColumn.
struct PanelRows {
    int16_t panel;
    int firstRow, lastRow;
    int left, top, right, bottom;
    int rowShift;
    int labelColumn, valueColumn;
    int nameColumn; // 0: no name; else "[" one column before, "]" at NameCloseColumn
    int nameWidth;
};

constexpr int NameCloseColumn = 75;

constexpr PanelRows FieldPanels[] = {
    {MainPanel, 1, 10, 3, 12, 33, 25, 13, 6, 22, 0, 0},
    {SoundPanel, 11, 15, 39, 3, 77, 11, -6, 41, 56, 69, 6},
    {FramePanel, 16, 23, 36, 14, 77, 25, 0, 38, 58, 70, 5},
};

// Profile 0's records have no respawn frame: its row is neither drawn nor framed.
int LastShownRow(const PanelRows& panel) {
    if (panel.panel == FramePanel && CurrentProfileIndex() == 0) {
        return ThingRespawnRow - 1;
    }
    return panel.lastRow;
}

// The last cell of a row's value: before the name's bracket, or the box.
int ValueEnd(const PanelRows& panel) {
    return panel.nameColumn != 0 ? panel.nameColumn - 2 : panel.right - 1;
}

// The panel's box; in profile 0 the frames box ends a row early.
ScreenRect PanelBox(const PanelRows& panel) {
    return {panel.left, panel.top, panel.right,
            panel.bottom - (panel.lastRow - LastShownRow(panel))};
}

std::string RowName(int16_t panel, int32_t value) {
    return panel == SoundPanel ? SoundName(value) : FrameName(value);
}

void DrawFieldPanel(const PanelRows& panel, int thing, bool full) {
    const int lastRow = LastShownRow(panel);
    if (full) {
        const ScreenRect box = PanelBox(panel);
        DrawBox(DoubleBorder, PanelAttr, box.left, box.top, box.right, box.bottom);
        ConSetAttr(PanelAttr);
        for (int r = panel.firstRow; r <= lastRow; ++r) {
            const int y = r + panel.rowShift;
            PutText(panel.labelColumn, y, ThingFieldLabels[ThingRowField(r)]);
            if (panel.nameColumn != 0) {
                PutText(panel.nameColumn - 1, y, "[");
                PutText(NameCloseColumn, y, "]");
            }
        }
    }
    for (int r = panel.firstRow; r <= lastRow; ++r) {
        const int y = r + panel.rowShift;
        const int field = ThingRowField(r);
        FieldAttr(r);
        PutValue(panel.valueColumn, y,
                 FormatValue(Editor().numberFormat, ThingShownValue(thing, field)),
                 ValueEnd(panel) - panel.valueColumn + 1);
        if (panel.nameColumn != 0) {
            const std::string name = RowName(panel.panel, ThingValue(Tables(), thing, field));
            PutName(panel.nameColumn, y, name, panel.nameWidth, panel.nameWidth);
        }
    }
}

// Bits 0..15 stand in the left half of the bits panel, 16..31 in the right.
struct BitColumn {
    int firstBit;
    int rowShift; // screen row = bit + rowShift
    int numberColumn, boxColumn, nameColumn;
};
constexpr BitColumn BitColumns[] = {{0, 30, 12, 15, 19}, {16, 14, 42, 45, 49}};

constexpr ScreenRect BitsBox = {10, 28, 70, 47};

void DrawBitsPanel(int thing, bool full) {
    if (full) {
        DrawBox(DoubleBorder, PanelAttr, BitsBox.left, BitsBox.top, BitsBox.right, BitsBox.bottom);
    }
    const auto bits = static_cast<uint32_t>(ThingValue(Tables(), thing, ThingField::bits));
    for (const BitColumn& column : BitColumns) {
        for (int bit = column.firstBit; bit < column.firstBit + 16; ++bit) {
            const int y = bit + column.rowShift;
            if (full) {
                ConSetAttr(PanelAttr);
                PutText(column.numberColumn, y, Format("%2d", bit));
                PutText(column.nameColumn, y, ThingBitNames[bit]);
            }
            FieldAttr(ThingFirstBitRow + bit);
            PutText(column.boxColumn, y, (bits >> bit) & 1u ? "[X]" : "[ ]");
        }
    }
}

// The bit whose line of the bits panel holds the cell, or -1.
int BitAt(int column, int row) {
    for (const BitColumn& bits : BitColumns) {
        const int bit = row - bits.rowShift;
        const int end = &bits == &BitColumns[0] ? BitColumns[1].numberColumn : BitsBox.right;
        if (column >= bits.numberColumn && column < end && bit >= bits.firstBit &&
            bit < bits.firstBit + 16) {
            return bit;
        }
    }
    return -1;
}

// Which thing is on the screen: shown with the current panel where both fit.
constexpr ScreenRect HeaderBox = {3, 3, 36, 9};

void DrawHeaderPanel(int thing, bool full) {
    ConSetAttr(PanelAttr);
    if (full) {
        DrawBox(DoubleBorder, PanelAttr, HeaderBox.left, HeaderBox.top, HeaderBox.right,
                HeaderBox.bottom);
        ConSetAttr(PanelAttr);
        PutText(5, 5, "Thing Number:");
        PutText(5, 6, "Thing Name:");
        PutText(5, 7, "Base:");
        PutText(25, 7, "F1 Help");
    }
    PutText(19, 5, Format("%-5d", thing + 1));
    PutText(17, 6, Format("%-18s", ThingName(thing).c_str()));
    PutText(11, 7, Editor().decimalMode ? "Decimal" : "Hex    ");
}

// The current row's value, the whole row, its panel and the header naming the
// thing are the screen's focus.
void FocusOnThingRow(int r) {
    for (const PanelRows& panel : FieldPanels) {
        if (r >= panel.firstRow && r <= panel.lastRow) {
            const int y = r + panel.rowShift;
            const int rowEnd = panel.nameColumn != 0 ? NameCloseColumn : panel.right - 1;
            FocusOnScreen({{panel.valueColumn, y, ValueEnd(panel), y},
                           {panel.labelColumn, y, rowEnd, y},
                           WithShadow(PanelBox(panel)),
                           WithShadow(HeaderBox)});
            return;
        }
    }
    const int bit = std::clamp(r - ThingFirstBitRow, 0, 31);
    const BitColumn& column = BitColumns[bit < 16 ? 0 : 1];
    const int y = bit + column.rowShift;
    const int nameEnd = column.nameColumn + static_cast<int>(std::strlen(ThingBitNames[bit])) - 1;
    FocusOnScreen({{column.boxColumn, y, column.boxColumn + 2, y},
                   {column.numberColumn, y, nameEnd, y},
                   WithShadow(BitsBox),
                   WithShadow(HeaderBox)});
}

// --- The thing list ---

constexpr ListField ThingListFields[] = {{32, 8}, {40, 12}, {52, 9}, {61, 15}};

void DrawThingRow(int thing, int row, bool current) {
    const GameTables& tables = Tables();
    PutText(7, row, Format("%4d", thing + 1));
    PutText(15, row, Format("%-18s", ThingName(thing).c_str()));
    PutListField(
        ThingListFields, 1, row,
        FormatValue(BaseFormat("%8lX", "%8ld"), ThingValue(tables, thing, ThingField::idNumber)),
        current);
    PutListField(
        ThingListFields, 2, row,
        FormatValue(BaseFormat("%8lX", "%8ld"), ThingValue(tables, thing, ThingField::hitPoints)),
        current);
    const int16_t speed = ThingListSpeed(thing);
    PutListField(ThingListFields, 3, row,
                 Editor().decimalMode ? Format("%4d", speed)
                                      : Format("%4X", static_cast<unsigned>(speed & 0xFFFF)),
                 current);
    PutListField(ThingListFields, 4, row,
                 FormatValue(BaseFormat("%4lX", "%4ld"),
                             ThingValue(tables, thing, ThingField::missileDamage)),
                 current);
}

constexpr ListLayout ThingListLayout = {
    4,
    3,
    76,
    47,
    7,
    "Thing                      Thing     Hit             Missile",
    "Number  Name               ID #     Points   Speed   Damage",
    ThingListFields,
    DrawThingRow};

// --- The name picker ---

constexpr int PickerShown = 26;
constexpr int PickerFirstRow = 14;
constexpr int PickerColumn = 31;

void DrawPickerNames(const std::vector<std::string>& names, int first, int selected) {
    for (int k = 0; k < PickerShown; ++k) {
        const int entry = first + k;
        if (entry < 0 || entry >= static_cast<int>(names.size())) {
            continue;
        }
        ConSetAttr(entry == selected ? PickedAttr : PromptAttr);
        PutText(PickerColumn, PickerFirstRow + k, Format("%-18s", names[entry].c_str()));
    }
}

// Moves the picker's selection s and first shown entry f over n names.
void MovePicker(int scan, int n, int& s, int& f) {
    const int lastFirst = std::max(0, n - PickerShown);
    switch (scan) {
    case KeyHome:
        s = 0;
        f = 0;
        break;
    case KeyEnd:
        s = n - 1;
        f = lastFirst;
        break;
    case KeyUp:
        s = s > 0 ? s - 1 : s;
        f = s < f ? f - 1 : f;
        break;
    case KeyDown:
        s = s < n - 1 ? s + 1 : s;
        f = s > f + PickerShown - 1 ? f + 1 : f;
        break;
    case KeyPgUp:
        f = f <= PickerShown ? 0 : f - PickerShown;
        s = s <= PickerShown ? 0 : s - PickerShown;
        break;
    case KeyPgDn:
        f = f < n - 2 * PickerShown ? f + PickerShown : lastFirst;
        s = s < n - PickerShown ? s + PickerShown : n - 1;
        break;
    default:
        break;
    }
}

// The cells of the name shown for entry s when the first shown is f.
ScreenRect PickedName(int s, int f) {
    const int row = PickerFirstRow + s - f;
    return {PickerColumn, row, PickerColumn + 17, row};
}

// Reads keys until Enter (the selected entry) or Esc (-1).
int RunPicker(const std::vector<std::string>& names, BoxFocus& focus) {
    const int n = static_cast<int>(names.size());
    int s = 0;
    int f = 0;
    for (;;) {
        DrawPickerNames(names, f, s);
        focus.MoveFirst(PickedName(s, f));
        const int key = KeyRead();
        if (key == KeyEnter) {
            return s;
        }
        if (key == KeyEsc) {
            return -1;
        }
        if (key == 0) {
            MovePicker(KeyRead(), n, s, f);
        }
    }
}

} // namespace

void DrawThingEditor(int16_t mask) {
    const EditorState& editor = Editor();
    const bool full = editor.redrawLevel == RedrawLevel::Full;
    const bool all = editor.redrawLevel >= RedrawLevel::Page;
    const int thing = EditorView(ScreenId::ThingEditor).itemIndex;
    for (const PanelRows& panel : FieldPanels) {
        if (all || (mask & panel.panel)) {
            DrawFieldPanel(panel, thing, full);
        }
    }
    if (all || (mask & BitsPanel)) {
        DrawBitsPanel(thing, full);
    }
    if (all || (mask & HeaderPanel)) {
        DrawHeaderPanel(thing, full);
    }
    FocusOnThingRow(EditorView(ScreenId::ThingEditor).fieldNumber);
}

int ThingEditorRowAt(int column, int row) {
    for (const PanelRows& panel : FieldPanels) {
        const int r = row - panel.rowShift;
        if (column > panel.left && column < panel.right && r >= panel.firstRow &&
            r <= LastShownRow(panel)) {
            return r;
        }
    }
    const int bit = BitAt(column, row);
    return bit >= 0 ? ThingFirstBitRow + bit : 0;
}

void DrawThingList() {
    DrawListScreen(ThingListLayout);
}

int SelectThingByName() {
    const int n = CurrentProfile().thingSlots;
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        names.push_back(ThingName(i));
    }
    std::sort(names.begin(), names.end());

    constexpr int left = 27, top = 10, right = 54, bottom = 41;
    int picked = -1;
    {
        const SavedRect saved({left, top, right + 1, bottom + 1});
        // The selected name first; then the title with the names, the box.
        BoxFocus focus({PickedName(0, 0),
                        {29, 12, 52, PickerFirstRow + PickerShown - 1},
                        {left, top, right + 1, bottom + 1}});
        DrawBox(SingleBorder, PromptAttr, left, top, right, bottom);
        ConSetAttr(PromptAttr);
        PutText(29, 12, "Select a Thing to go to:");
        picked = RunPicker(names, focus);
    }
    if (picked < 0) {
        return -1;
    }
    for (int i = 0; i < n; ++i) {
        if (ThingName(i) == names[picked]) {
            return i;
        }
    }
    return -1;
}
