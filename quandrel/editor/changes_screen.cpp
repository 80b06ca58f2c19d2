/*
 * Shows the Changes screen: a box listing every value in which the run's tables differ from the
 * game's own, with each value's default and current value and whether the executable already holds
 * it. ShowChanges loads the defaults first when they are not held, and shows how to get them when
 * they cannot be loaded. One page of ListPageRows lines is drawn around the current item. The
 * cursor keys move through the list with MoveInList, Enter returns the chosen field, and Esc
 * returns nothing.
 */
#include "editor/changes_screen.h"

#include <string>
#include <vector>

#include "editor/change_log.h"
#include "editor/change_marks.h"
#include "editor/list_page.h"
#include "editor/movement.h"
#include "patch/default_tables.h"
#include "platform/console/console.h"
#include "platform/console/format.h"
#include "platform/console/keyboard.h"
#include "screen/editor_state.h"
#include "screen/prompts.h"
#include "screen/saved_rect.h"
#include "screen/screen.h"
#include "screen/screen_focus.h"
#include "tables/game_tables.h"
#include "tables/game_version.h"
#include "tables/version_profile.h"

namespace {

constexpr ScreenRect Box = {2, 2, 78, 48};
// One column and one row wider than the box at its right and bottom; this area is what SavedRect
// and the focus are given.
constexpr ScreenRect Covered = {Box.left, Box.top, Box.right + 1, Box.bottom + 1};
constexpr int TitleRow = 4;
constexpr int HeaderRow = 6;
constexpr int FirstRow = 8; // ListPageRows rows from here

// The columns of a line: where each starts and how many cells it has.
struct Column {
    int at;
    int room;
};
// The four columns fill the box's inside with one cell between them: 4–26, 28–46, 48–67 and 69–77,
// the last ending just inside the right border at 78.
constexpr Column RecordColumn = {4, 23};
constexpr Column FieldColumn = {28, 19};
constexpr Column ChangeColumn = {48, 20};
constexpr Column StateColumn = {69, 9};

void Put(const Column& column, int row, const std::string& text) {
    PutValue(column.at, row, text, column.room);
}

// The cells of one row inside the box's borders.
ScreenRect LineRect(int row) {
    return {Box.left + 1, row, Box.right - 1, row};
}

void DrawLine(const FieldRef& ref, int row, bool current) {
    const GameTables& defaults = ChangeMarkDefaults();
    ConSetAttr(current ? CurrentFieldAttr : PanelAttr);
    Put(RecordColumn, row, FieldRecordText(ref));
    Put(FieldColumn, row, FieldNameText(ref));
    Put(ChangeColumn, row, FieldValueText(defaults, ref) + " -> " + FieldValueText(Tables(), ref));
    // Written when the executable's value already equals the run's, whatever the default is.
    const bool written = !FieldDiffers(ChangeLogWrittenTables(), Tables(), ref);
    // Only the state column of an unwritten line takes the changed colour, and never on the
    // current line, which keeps its highlight.
    if (!written && !current) {
        ConSetAttr(ChangedValueAttr);
    }
    Put(StateColumn, row, written ? "written" : "unwritten");
}

void DrawPage(const std::vector<FieldRef>& changes, const ScreenView& view) {
    for (int line = 0; line < ListPageRows; ++line) {
        const int index = view.topIndex + line;
        const int row = FirstRow + line;
        if (index < static_cast<int>(changes.size())) {
            DrawLine(changes[static_cast<std::size_t>(index)], row, index == view.itemIndex);
        } else {
            ConSetAttr(PanelAttr);
            // Clears rows below the list's end, so that text left from a fuller page does not
            // stay: 73 cells from column 4 reach column 76.
            PutValue(Box.left + 2, row, "", Box.right - Box.left - 3);
        }
    }
}

// The cursor keys as moves of the list.
bool MoveOf(int scan, Move& move) {
    constexpr struct {
        int scan;
        Move move;
    } Moves[] = {{KeyUp, Move::Up},         {KeyDown, Move::Down}, {KeyPgUp, Move::PageUp},
                 {KeyPgDn, Move::PageDown}, {KeyHome, Move::Home}, {KeyEnd, Move::End}};
    for (const auto& entry : Moves) {
        if (entry.scan == scan) {
            move = entry.move;
            return true;
        }
    }
    return false;
}

void OpenBox(const std::string& title) {
    DrawBox(DoubleBorder, PanelAttr, Box.left, Box.top, Box.right, Box.bottom);
    ConSetAttr(PanelAttr);
    PutValue(4, TitleRow, title, Box.right - 5);
}

// Without the game's own values there is nothing to compare with.
void ShowMissingDefaults() {
    const SavedRect saved(Covered);
    // Covers the title row and the eight rows of text below it.
    const BoxFocus focus({{Box.left, TitleRow, Box.right, TitleRow + 8}, Covered});
    OpenBox("Changes: the game's own values are needed");
    int row = TitleRow + 2;
    for (const std::string& line : DefaultPatchMissingLines()) {
        PutValue(4, row++, line, Box.right - 5);
    }
    PutText(4, row + 1, "Press a key.");
    WaitForKey();
}

} // namespace

std::optional<FieldRef> ShowChanges() {
    // Tried only when the marks are off, so defaults that are already held are not loaded again.
    if (!ChangeMarksOn() && !ChangeMarksLoad()) {
        ShowMissingDefaults();
        return std::nullopt;
    }
    // Taken once: nothing on this screen changes the tables, so the list stays valid until it
    // returns.
    const std::vector<FieldRef> changes = TableDifferences(ChangeMarkDefaults(), Tables());
    const int count = static_cast<int>(changes.size());
    const SavedRect saved(Covered);
    BoxFocus focus({LineRect(FirstRow), {Box.left, TitleRow, Box.right, FirstRow}, Covered});
    OpenBox(Format("Changes from %s: %d value%s   (Enter: go to it, Esc: back)",
                   GameVersionByCode(CurrentVersionCode()).defaultPatch, count,
                   count == 1 ? "" : "s"));
    PutText(RecordColumn.at, HeaderRow, "Record");
    PutText(FieldColumn.at, HeaderRow, "Field");
    PutText(ChangeColumn.at, HeaderRow, "Game's -> now");
    PutText(StateColumn.at, HeaderRow, "In exe");
    if (count == 0) {
        PutText(RecordColumn.at, FirstRow, "No value differs from the game's own.");
    }
    ScreenView view;
    view.firstNumber = 0;
    // With no changes this is -1; the loop then never draws a page or moves, and Enter is ignored.
    view.lastNumber = static_cast<int16_t>(count - 1);
    for (;;) {
        if (count > 0) {
            DrawPage(changes, view);
            // The focus follows the current line's row on the page: FirstRow plus its distance
            // from the top item.
            focus.MoveFirst(LineRect(FirstRow + view.itemIndex - view.topIndex));
        }
        const int key = KeyRead();
        if (key == KeyEsc) {
            return std::nullopt;
        }
        if (key == KeyEnter && count > 0) {
            return changes[static_cast<std::size_t>(view.itemIndex)];
        }
        Move move = Move::Up;
        // A 0 key is an extended key whose scan code comes in a second read; that read happens
        // even with an empty list, so the scan code is always consumed.
        if (key == 0 && MoveOf(KeyRead(), move) && count > 0) {
            MoveInList(view, move, 1, RedrawLevel::Rows, ListRowsInView());
        }
    }
}
