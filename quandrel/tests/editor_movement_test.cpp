/*
 * Checks the cursor arithmetic of the editor's screens without drawing anything. Each test fills a
 * ScreenView, calls one movement function and compares the fields it left behind and the
 * RedrawLevel it returned. In the cases, a move that changes nothing returns None, a move within
 * the shown rows returns Rows, and a move that changes the page or column group returns Page.
 */
#include <gtest/gtest.h>

#include "editor/movement.h"
#include "screen/editor_state.h"

namespace {

// Builds a list view whose items run from 0 to lastIndex, so lastIndex is the highest valid
// itemIndex; the narrowing casts assume every argument fits in int16_t, which holds for the
// numbers used here.
ScreenView ListView(int itemIndex, int topIndex, int lastIndex, int fieldNumber = 1) {
    ScreenView view;
    view.itemIndex = static_cast<int16_t>(itemIndex);
    view.topIndex = static_cast<int16_t>(topIndex);
    view.firstNumber = 0;
    view.lastNumber = static_cast<int16_t>(lastIndex);
    view.fieldNumber = static_cast<int16_t>(fieldNumber);
    return view;
}

struct ListCase {
    const char* what;
    Move move;
    int item, top, field;
    int expectItem, expectTop, expectField;
    RedrawLevel expectLevel;
};

TEST(MoveInList, FollowsTheCursorRules) {
    using enum RedrawLevel;
    // The cases imply a page of 38 rows: from item 37 on top 0, Down scrolls to top 1, PageDown
    // from 0 lands on 38, and the lowest top is 965 - 38 + 1 = 928, so tops near the end are
    // clamped there.
    constexpr int last = 965; // a 966-frame table
    const ListCase cases[] = {
        {"down inside page", Move::Down, 5, 0, 1, 6, 0, 1, Rows},
        {"down off page", Move::Down, 37, 0, 1, 38, 1, 1, Page},
        {"down at end", Move::Down, 965, 928, 1, 965, 928, 1, None},
        {"up inside page", Move::Up, 5, 0, 1, 4, 0, 1, Rows},
        {"up off page", Move::Up, 10, 10, 1, 9, 9, 1, Page},
        {"up at start", Move::Up, 0, 0, 1, 0, 0, 1, None},
        {"page down from top", Move::PageDown, 0, 0, 1, 38, 38, 1, Page},
        {"page down near end", Move::PageDown, 940, 900, 1, 965, 928, 1, Page},
        {"page down at end", Move::PageDown, 965, 928, 1, 965, 928, 1, None},
        {"page up", Move::PageUp, 100, 80, 1, 62, 42, 1, Page},
        {"page up near start", Move::PageUp, 30, 20, 1, 0, 0, 1, Page},
        {"page up at start", Move::PageUp, 0, 0, 1, 0, 0, 1, None},
        {"home", Move::Home, 500, 480, 1, 0, 0, 1, Page},
        {"home at start", Move::Home, 0, 0, 1, 0, 0, 1, None},
        {"end", Move::End, 0, 0, 1, 965, 928, 1, Page},
        {"end at end", Move::End, 965, 928, 1, 965, 928, 1, None},
        {"right", Move::Right, 3, 0, 2, 3, 0, 3, Rows},
        {"right wraps", Move::Right, 3, 0, 6, 3, 0, 1, Rows},
        {"left wraps", Move::Left, 3, 0, 1, 3, 0, 6, Rows},
    };
    for (const ListCase& c : cases) {
        ScreenView view = ListView(c.item, c.top, last, c.field);
        // Each case runs on six columns with Rows passed in, so Right from column 6 wraps to 1 and
        // Left from 1 wraps to 6.
        RedrawLevel level = MoveInList(view, c.move, 6, Rows);
        EXPECT_EQ(view.itemIndex, c.expectItem) << c.what;
        EXPECT_EQ(view.topIndex, c.expectTop) << c.what;
        EXPECT_EQ(view.fieldNumber, c.expectField) << c.what;
        EXPECT_EQ(level, c.expectLevel) << c.what;
    }
}

TEST(MoveInList, OneColumnScreensStayOnTheirColumn) {
    ScreenView view = ListView(0, 0, 137);
    MoveInList(view, Move::Right, 1, RedrawLevel::Rows);
    EXPECT_EQ(view.fieldNumber, 1);
    MoveInList(view, Move::Left, 1, RedrawLevel::Rows);
    EXPECT_EQ(view.fieldNumber, 1);
}

// With only ten items End reaches item 9 but the top stays 0, because 9 - 38 + 1 would be
// negative; PageDown there cannot scroll either.
TEST(MoveInList, ShortTableNeverScrollsBeforeItsStart) {
    ScreenView view = ListView(0, 0, 9);
    MoveInList(view, Move::End, 1, RedrawLevel::Rows);
    EXPECT_EQ(view.itemIndex, 9);
    EXPECT_EQ(view.topIndex, 0);
    MoveInList(view, Move::PageDown, 1, RedrawLevel::Rows);
    EXPECT_EQ(view.topIndex, 0);
}

struct ThingCase {
    const char* what;
    Move move;
    int column, row, item;
    int expectColumn, expectRow, expectItem;
    RedrawLevel expectLevel;
    bool expectAllPanels;
};

// Column groups as the cases show them: group 0 wraps between rows 1 and 10, group 2 between 16
// and 23, and group 4 between 40 and 55. Leaving a group lands on the next group's first row,
// wraps from 4 back to 0, and returns Page with AllPanels, while moving inside a group returns
// Rows.
TEST(MoveInThingEditor, MovesWithinAndBetweenColumnGroups) {
    using enum RedrawLevel;
    const ThingCase cases[] = {
        {"down in group", Move::Down, 0, 3, 5, 0, 4, 5, Rows, false},
        {"down wraps in group", Move::Down, 0, 10, 5, 0, 1, 5, Rows, false},
        {"up wraps in frame group", Move::Up, 2, 16, 5, 2, 23, 5, Rows, false},
        {"down wraps in last group", Move::Down, 4, 55, 5, 4, 40, 5, Rows, false},
        {"right to next group", Move::Right, 1, 13, 5, 2, 16, 5, Page, true},
        {"right wraps", Move::Right, 4, 44, 5, 0, 1, 5, Page, true},
        {"left wraps", Move::Left, 0, 4, 5, 4, 40, 5, Page, true},
        {"page down", Move::PageDown, 0, 1, 5, 0, 1, 6, Page, true},
        {"page down at clipboard", Move::PageDown, 0, 1, 137, 0, 1, 137, None, false},
        {"page up at first", Move::PageUp, 0, 1, 0, 0, 1, 0, None, false},
        {"page up", Move::PageUp, 0, 1, 5, 0, 1, 4, Page, true},
        {"home", Move::Home, 0, 1, 5, 0, 1, 0, Page, true},
        {"home at first", Move::Home, 0, 1, 0, 0, 1, 0, None, false},
        {"end", Move::End, 0, 1, 5, 0, 1, 137, Page, true},
        {"end at last", Move::End, 0, 1, 137, 0, 1, 137, None, false},
    };
    // Records run from 1 to 138, so itemIndex 137 is the last one and PageDown or End there
    // returns None; panelMask starts at 0 so the check shows whether the move set every panel.
    for (const ThingCase& c : cases) {
        ScreenView view;
        view.firstNumber = 1;
        view.lastNumber = 138;
        view.fieldNumber = static_cast<int16_t>(c.row);
        view.itemIndex = static_cast<int16_t>(c.item);
        view.panelMask = 0;
        int column = c.column;
        RedrawLevel level = MoveInThingEditor(view, column, c.move, Rows);
        EXPECT_EQ(column, c.expectColumn) << c.what;
        EXPECT_EQ(view.fieldNumber, c.expectRow) << c.what;
        EXPECT_EQ(view.itemIndex, c.expectItem) << c.what;
        EXPECT_EQ(level, c.expectLevel) << c.what;
        EXPECT_EQ(view.panelMask == AllPanels, c.expectAllPanels) << c.what;
    }
}

// Rows 1 to 8 wrap both ways, Left has no column to reach and returns None, and End moves
// itemIndex to 9 - 1 = 8.
TEST(MoveInWeaponEditor, WrapsOverItsEightRows) {
    ScreenView view;
    view.firstNumber = 1;
    view.lastNumber = 9;
    view.fieldNumber = 8;
    EXPECT_EQ(MoveInWeaponEditor(view, Move::Down, RedrawLevel::Rows), RedrawLevel::Rows);
    EXPECT_EQ(view.fieldNumber, 1);
    MoveInWeaponEditor(view, Move::Up, RedrawLevel::Rows);
    EXPECT_EQ(view.fieldNumber, 8);
    EXPECT_EQ(MoveInWeaponEditor(view, Move::Left, RedrawLevel::Rows), RedrawLevel::None);
    EXPECT_EQ(MoveInWeaponEditor(view, Move::End, RedrawLevel::Rows), RedrawLevel::Page);
    EXPECT_EQ(view.itemIndex, 8);
}

struct TopCase {
    int item, top;
    int expectTop;
};

// The expected tops keep an out-of-view item 18 rows below the top: item 100 gives 82 and item 928
// gives 910, while 10 - 18 clamps to 0 and 960 - 18 would pass the lowest top of 928.
TEST(TopIndexShowing, BringsTheCurrentRecordIntoView) {
    const TopCase cases[] = {
        {40, 20, 20},  // visible: kept
        {10, 500, 0},  // near the start
        {100, 0, 82},  // centred
        {960, 0, 928}, // near the end
        {928, 0, 910},
    };
    for (const TopCase& c : cases) {
        ScreenView view = ListView(c.item, c.top, 965);
        EXPECT_EQ(TopIndexShowing(view), c.expectTop) << c.item << " " << c.top;
    }
}

} // namespace
