// The mouse in the editor, through the headless front end: clicks make a
// field or list row current, double clicks act as Enter, the wheel scrolls
// a list, yes/no questions take a click on their answer, and loops that do
// not use the mouse ignore it.
#include <gtest/gtest.h>

#include <string>

#include "editor/editor_loop.h"
#include "editor_fixture.h"
#include "platform/console/keyboard.h"
#include "platform/frontends/headless.h"
#include "screen/editor_state.h"
#include "screen/prompts.h"
#include "screen/screen.h"
#include "tables/game_tables.h"

namespace {

// Runs the editor on the fixture (profile 1) with a key script that must end
// it; the about box the editor may open with is closed by F10 first.
void RunScript(std::string_view script, bool mouse = true) {
    StartEditorFixture(1, "{F10}" + std::string(script));
    KeySetMouseActive(mouse);
    EditorLoop();
    EXPECT_EQ(HeadlessKeysLeft(), 0u);
}

TEST(EditorMouse, AClickMakesAThingFieldCurrentAndADoubleClickEditsIt) {
    // Hit points' value, bit 5's box, the background, then a double click on
    // the width's label.
    RunScript("{Click 22 15}{Click 16 35}{Click 1 1}{Double 8 17}77{Enter}{Esc}y");
    EXPECT_EQ(Shot(0).Attr(22, 14), CurrentFieldAttr);
    EXPECT_EQ(Shot(1).Attr(22, 15), CurrentFieldAttr);
    EXPECT_EQ(Shot(1).Attr(22, 14), PanelAttr);
    EXPECT_EQ(Shot(2).Attr(16, 35), CurrentFieldAttr); // bit 5, in another column group
    EXPECT_EQ(Shot(2).Attr(22, 15), PanelAttr);
    EXPECT_EQ(Shot(3).cells, Shot(2).cells); // the background holds no field
    EXPECT_TRUE(Shot(4).Contains("Enter a new value:"));
    EXPECT_EQ(Shot(7).Text(6, 17, 19), "Width:          77 ");
    EXPECT_EQ(Shot(7).Attr(22, 17), CurrentFieldAttr);
    EXPECT_EQ(Shot(7).Attr(16, 35), PanelAttr);
    EXPECT_EQ(ThingValue(Tables(), 0, ThingField::width), 77 << 16);
}

TEST(EditorMouse, ListRowsAreClickedAndTheWheelScrollsThreeRows) {
    // The frame list: the wheel down twice, a click on page row 4 in the
    // bright column, the wheel up three times, clicks outside the rows, a
    // double click on a duration that opens its prompt (cancelled).
    RunScript("{F3}{WheelDown 40 20}{WheelDown 40 20}{Click 40 12}{WheelUp 40 12}"
              "{WheelUp 40 12}{WheelUp 40 12}{Click 2 12}{Click 40 47}{Double 60 10}{Esc}{Esc}");
    EXPECT_EQ(Shot(2).Text(7, 8, 4), "   3");
    EXPECT_EQ(Shot(2).Attr(22, 8), CurrentFieldAttr); // the cursor stays on the page
    EXPECT_EQ(Shot(3).Text(7, 8, 4), "   6");
    EXPECT_EQ(Shot(4).Attr(35, 12), CurrentFieldAttr); // frame 10, its bright mark
    EXPECT_EQ(Shot(4).Attr(22, 8), PanelAttr);
    EXPECT_EQ(Shot(7).Text(7, 8, 4), "   0"); // no further than the first page
    EXPECT_EQ(Shot(7).Attr(35, 18), CurrentFieldAttr);
    EXPECT_EQ(Shot(8).cells, Shot(7).cells); // outside the list's box
    EXPECT_EQ(Shot(9).cells, Shot(7).cells); // below its last row
    EXPECT_TRUE(Shot(10).Contains("Enter a new value:"));
    EXPECT_EQ(Shot(11).Attr(52, 10), CurrentFieldAttr); // repainted after the prompt
    EXPECT_EQ(Shot(11).Attr(35, 18), PanelAttr);
    EXPECT_EQ(EditorView(ScreenId::FrameEditor).itemIndex, 2);
    EXPECT_EQ(EditorView(ScreenId::FrameEditor).fieldNumber, 5);
}

TEST(EditorMouse, AClickPicksAWeaponRow) {
    RunScript("{F4}{Click 40 25}{Click 30 21}{Esc}");
    EXPECT_EQ(Shot(2).Attr(39, 25), CurrentFieldAttr); // row 3, ammo per item
    EXPECT_EQ(Shot(2).Attr(39, 23), PanelAttr);
    EXPECT_EQ(Shot(3).cells, Shot(2).cells); // the weapon's name is no field
}

// In a terminal of 80 x 24 the wheel moves the window over the thing editor
// by three rows, as far as the screen goes; the next key brings the current
// field back into sight.
TEST(EditorMouse, TheWheelMovesTheWindowOfASmallTerminal) {
    std::string script = "{F10}";
    for (int i = 0; i < 10; ++i) {
        script += "{WheelDown 40 10}";
    }
    StartEditorFixture(1, script + "{Down}{WheelUp 40 10}{Esc}");
    KeySetMouseActive(true);
    HeadlessFollowViewport(80, 24);
    EditorLoop();
    const int top = Shot(0).view.top;
    EXPECT_EQ(Shot(1).view.top, top + 3);
    EXPECT_EQ(Shot(2).view.top, top + 6);
    EXPECT_EQ(Shot(10).view.top, 50 - 24 + 1); // the screen's last rows, bits and all
    EXPECT_TRUE(Shot(10).Shows(45, 45));
    const int row = Shot(11).RowWithAttr(CurrentFieldAttr);
    EXPECT_EQ(row, 15); // hit points
    EXPECT_TRUE(Shot(11).Shows(22, row));
    EXPECT_EQ(Shot(12).view.top, std::max(1, Shot(11).view.top - 3));
}

TEST(EditorMouse, AYesNoQuestionIsAnsweredByAClickOnItsWord) {
    // An edit, then Esc: a click outside the box and one beside the words do
    // nothing, "No" keeps the editor, "Yes" quits.
    RunScript("{Enter}5{Enter}{Esc}{Click 1 1}{Click 40 26}{Click 42 26}{Esc}{Click 37 26}");
    const ScreenShot& asked = Shot(4);
    EXPECT_TRUE(asked.Contains("You have 1 unwritten change.  Quit?"));
    EXPECT_EQ(asked.Text(36, 26, 8), "Yes   No");
    EXPECT_EQ(Shot(5).cells, asked.cells);
    EXPECT_EQ(Shot(6).cells, asked.cells);
    EXPECT_FALSE(Shot(7).Contains("Quit?"));
    EXPECT_TRUE(Shot(8).Contains("Quit?"));
    EXPECT_EQ(CurrentScreen().Row(2), "Bye!");
}

TEST(EditorMouse, WithoutAMouseTheQuestionLooksAsBefore) {
    RunScript("{Enter}5{Enter}{Esc}y", false);
    EXPECT_TRUE(Shot(4).Contains("You have 1 unwritten change.  Quit?"));
    EXPECT_EQ(Shot(4).Text(36, 26, 8), std::string(8, ' '));
}

// Message boxes, number prompts and the name picker read keys only: a click
// there does nothing and waits on.
TEST(EditorMouse, LoopsThatReadKeysIgnoreTheMouse) {
    RunScript("w{Click 40 25}{Double 40 25}{F10}{Enter}{Click 22 15}{WheelDown 40 25}7{Enter}"
              "g{Click 40 20}{Esc}{Esc}y");
    EXPECT_TRUE(Shot(1).Contains("No changes made!"));
    EXPECT_EQ(Shot(2).cells, Shot(1).cells);
    EXPECT_EQ(Shot(3).cells, Shot(1).cells);
    EXPECT_FALSE(Shot(4).Contains("No changes made!"));
    EXPECT_EQ(Shot(6).cells, Shot(5).cells);
    EXPECT_EQ(Shot(7).cells, Shot(5).cells);
    EXPECT_EQ(ThingValue(Tables(), 0, ThingField::idNumber), 7);
    EXPECT_TRUE(Shot(10).Contains("Select a Thing to go to:"));
    EXPECT_EQ(Shot(11).cells, Shot(10).cells);
}

} // namespace
