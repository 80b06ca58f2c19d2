/*
 * Draws the thing editor's panels from the shared row table, maps a clicked cell back to a row,
 * draws the thing list and runs a name picker for jumping to a thing. DrawThingEditor repaints
 * panels by redraw level or repaint mask, then moves the screen focus to the current row. The
 * picker sorts the names, lets the user scroll them and turns the chosen name back into a thing
 * index.
 */
#include "editor/thing_screens.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "editor/change_marks.h"
#include "editor/field_setters.h"
#include "editor/list_columns.h"
#include "editor/list_page.h"
#include "editor/thing_rows.h"
#include "platform/console/console.h"
#include "platform/console/format.h"
#include "platform/console/keyboard.h"
#include "screen/editor_state.h"
#include "screen/item_names.h"
#include "screen/saved_rect.h"
#include "screen/screen.h"
#include "screen/screen_focus.h"
#include "tables/exe_io.h"
#include "tables/game_tables.h"
#include "tables/table_names.h"
#include "tables/version_profile.h"

namespace {

// --- The thing editor ---

bool HasName(const ThingRow& row) {
    // Sound and frame rows set name cells. A row counts as named when its last name cell is not
    // before its first.
    return row.name.last >= row.name.first;
}

// A panel's box; a row the profile lacks takes its line off the box.
ScreenRect PanelBox(int16_t panel) {
    // Each hidden row takes one line off the bottom. For example, profile 0 hides the respawn
    // frame row, so the frame panel's bottom moves from 25 to 24.
    ScreenRect box = ThingPanelRect(panel);
    for (const ThingRow& row : ThingRows) {
        if (row.panel == panel && !ThingRowShown(row)) {
            --box.bottom;
        }
    }
    return box;
}

std::string RowName(const ThingRow& row, int32_t value) {
    // Every kind other than SoundRef is looked up as a frame name.
    return row.kind == RowKind::SoundRef ? SoundName(value) : FrameName(value);
}

// The rows of a panel that show a field of the record.
void DrawFieldPanel(int16_t panel, int thing, bool full) {
    // A full redraw adds the frame, labels and brackets. Values are rewritten on every call. The
    // brackets sit one cell outside the name cells, so SoundName 69..74 gets '[' at 68 and ']' at
    // 75.
    if (full) {
        const ScreenRect box = PanelBox(panel);
        DrawBox(DoubleBorder, PanelAttr, box.left, box.top, box.right, box.bottom);
        ConSetAttr(PanelAttr);
        for (const ThingRow& row : ThingRows) {
            if (row.panel == panel && ThingRowShown(row)) {
                PutText(row.label, row.line, ThingFieldLabels[row.field]);
                if (HasName(row)) {
                    PutText(row.name.first - 1, row.line, "[");
                    PutText(row.name.last + 1, row.line, "]");
                }
            }
        }
    }
    for (const ThingRow& row : ThingRows) {
        if (row.panel != panel || !ThingRowShown(row)) {
            continue;
        }
        // The attribute is chosen per row from the thing's change mark for that row before the
        // value is written.
        FieldAttr(row.row, ValueChanged(ChangeTable::Thing, thing, row.row));
        // The value fills last - first + 1 cells; MainValue 22..32 gives 11. The name below comes
        // from the raw table value, not the shown one.
        PutValue(row.value.first, row.line,
                 FormatValue(Editor().numberFormat, ThingShownValue(thing, row.field)),
                 row.value.last - row.value.first + 1);
        if (HasName(row)) {
            const int width = row.name.last - row.name.first + 1;
            PutName(row.name.first, row.line, RowName(row, ThingValue(Tables(), thing, row.field)),
                    width, width);
        }
    }
}

// The bits as check boxes, each with its number and name.
void DrawBitsPanel(int thing, bool full) {
    if (full) {
        const ScreenRect box = ThingPanelRect(BitsPanel);
        DrawBox(DoubleBorder, PanelAttr, box.left, box.top, box.right, box.bottom);
    }
    // The bits are read once for all 32 rows. Taking them unsigned keeps the shift for bit 31 well
    // defined.
    const auto bits = static_cast<uint32_t>(ThingValue(Tables(), thing, ThingField::bits));
    for (const ThingRow& row : ThingRows) {
        if (row.kind != RowKind::Bit) {
            continue;
        }
        if (full) {
            ConSetAttr(PanelAttr);
            PutText(row.label, row.line, Format("%2d", row.bit));
            PutText(row.name.first, row.line, ThingBitNames[row.bit]);
        }
        FieldAttr(row.row, ValueChanged(ChangeTable::Thing, thing, row.row));
        PutText(row.value.first, row.line, (bits >> row.bit) & 1u ? "[X]" : "[ ]");
    }
}

// Which thing is on the screen: shown with the current panel where both fit.
void DrawHeaderPanel(int thing, bool full) {
    // The attribute is set outside the full branch because the value lines below are written on
    // every call.
    ConSetAttr(PanelAttr);
    if (full) {
        const ScreenRect box = ThingPanelRect(HeaderPanel);
        DrawBox(DoubleBorder, PanelAttr, box.left, box.top, box.right, box.bottom);
        ConSetAttr(PanelAttr);
        PutText(5, 5, "Thing Number:");
        PutText(5, 6, "Thing Name:");
        PutText(5, 7, "Base:");
        PutText(25, 7, "F1 Help");
        if (!ExecutableWritable()) {
            PutText(5, 4, "Read-only executable");
        }
    }
    // Things are shown counting from 1. "Hex" is padded to seven characters so it covers a
    // previous "Decimal".
    PutText(19, 5, Format("%-5d", thing + 1));
    PutText(17, 6, Format("%-18s", ThingName(thing).c_str()));
    PutText(11, 7, Editor().decimalMode ? "Decimal" : "Hex    ");
}

// The current row's value, the whole row, its panel and the header naming the
// thing are the screen's focus.
void FocusOnThingRow(int r) {
    // The row's end depends on its kind. A bit row ends at the last letter of its name, a named
    // row at its closing bracket, and any other row at the inside edge of its panel.
    const ThingRow& row = ThingRowAt(r);
    const ScreenRect box = PanelBox(row.panel);
    int rowEnd = box.right - 1;
    if (row.kind == RowKind::Bit) {
        rowEnd = row.name.first + static_cast<int>(std::strlen(ThingBitNames[row.bit])) - 1;
    } else if (HasName(row)) {
        rowEnd = row.name.last + 1;
    }
    FocusOnScreen({{row.value.first, row.line, row.value.last, row.line},
                   {row.label, row.line, rowEnd, row.line},
                   WithShadow(box),
                   WithShadow(ThingPanelRect(HeaderPanel))});
}

// --- The thing list ---

std::string ThingColumnText(int thing, const ListColumn& column) {
    // Speed comes from ThingListSpeed. In hex it is masked to 16 bits, so -1 shows as FFFF. Other
    // columns are formatted from the record field.
    if (column.field == ThingField::speed) {
        const int16_t speed = ThingListSpeed(thing);
        return Editor().decimalMode
                   ? Format(column.decimalFormat, speed)
                   : Format(column.hexFormat, static_cast<unsigned>(speed & 0xFFFF));
    }
    return ListColumnNumber(column, ThingValue(Tables(), thing, column.field));
}

void DrawThingRow(int thing, int row, bool current) {
    PutText(7, row, Format("%4d", thing + 1));
    PutText(15, row, Format("%-18s", ThingName(thing).c_str()));
    // The change check turns list column n, counted from 1, into its field. It then uses the first
    // non-bit editor row with that field, so the list marks the same changes as the editor. A bits
    // column would use row 10's mark.
    PutListColumns(ThingListColumns, thing, row, current, ThingColumnText, [](int record, int n) {
        // The list's columns show fields of the thing editor's rows.
        const int field = ThingListColumns[static_cast<size_t>(n - 1)].field;
        for (const ThingRow& editorRow : ThingRows) {
            if (editorRow.field == field && editorRow.kind != RowKind::Bit) {
                return ValueChanged(ChangeTable::Thing, record, editorRow.row);
            }
        }
        return false;
    });
}

constexpr ListLayout ThingListLayout = {
    4,
    3,
    76,
    47,
    7,
    "Thing                      Thing     Hit             Missile",
    "Number  Name               ID #     Points   Speed   Damage",
    ThingListColumns,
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
    // lastFirst is the first entry of the final full page; 100 names give 74, and 10 names give 0.
    // Up and Down scroll the page by one only when the selection leaves it. With PgDn, 100 names,
    // f = 60 and s = 80: f becomes 74 because 60 is not below 48, and s becomes 99 because 80 is
    // not below 74.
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
    // The selection's screen row is its offset from the first shown entry. The 18 cells match the
    // %-18s names.
    const int row = PickerFirstRow + s - f;
    return {PickerColumn, row, PickerColumn + 17, row};
}

// Reads keys until Enter (the selected entry) or Esc (-1).
int RunPicker(const std::vector<std::string>& names, BoxFocus& focus) {
    // The picker opens at the top of the list and redraws on every key. An extended key arrives as
    // 0 followed by a scan code, which the second read fetches. Other keys are ignored.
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
    // Full also redraws frames and labels. Page or higher draws every panel whatever the mask
    // holds. A lower level draws only the panels whose bit is in the mask. The focus is set after
    // drawing.
    const EditorState& editor = Editor();
    const bool full = editor.redrawLevel == RedrawLevel::Full;
    const bool all = editor.redrawLevel >= RedrawLevel::Page;
    const int thing = EditorView(ScreenId::ThingEditor).itemIndex;
    for (const int16_t panel : {MainPanel, SoundPanel, FramePanel}) {
        if (all || (mask & panel)) {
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

// Returns the first shown row whose line and hit cells hold the click, or 0. A field row's hit
// cells span its panel's inside, for example 4..32 for the main panel. Bit rows hit 12..41 on the
// left and 42..69 on the right. The hidden respawn row cannot be clicked.
int ThingEditorRowAt(int column, int line) {
    for (const ThingRow& row : ThingRows) {
        if (row.line == line && column >= row.hit.first && column <= row.hit.last &&
            ThingRowShown(row)) {
            return row.row;
        }
    }
    return 0;
}

void DrawThingList() {
    DrawListScreen(ThingListLayout);
}

int SelectThingByName() {
    // The picker works on sorted names, so its result indexes the sorted list. That index is
    // turned back into a thing by comparing names, and the first thing with a matching name wins.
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
        // The save and focus cover one extra column and line past the box. Keeping them in their
        // own block ends both as soon as the picker returns.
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
