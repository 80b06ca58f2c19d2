// The editor as terminals smaller than its 80 x 50 screen show it: the
// headless front end follows the window such a terminal would show.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>

#include "editor/editor_loop.h"
#include "editor/list_page.h"
#include "editor_fixture.h"
#include "platform/frontends/headless.h"
#include "screen/editor_state.h"
#include "screen/screen.h"

namespace {

// Runs the editor on the fixture (profile 1) in a terminal of cols x rows; F10
// first closes the about box.
void RunIn(int cols, int rows, std::string_view script) {
    StartEditorFixture(1, "{F10}" + std::string(script));
    HeadlessFollowViewport(cols, rows);
    EditorLoop();
    EXPECT_EQ(HeadlessKeysLeft(), 0u);
}

bool ShowsRows(const ScreenShot& shot, int first, int last) {
    return shot.Shows(40, first) && shot.Shows(40, last);
}

// Typing is always seen.
void ExpectTheCursorShownWherever(const std::vector<ScreenShot>& shots) {
    for (size_t k = 0; k < shots.size(); ++k) {
        if (shots[k].cursorShown) {
            EXPECT_TRUE(shots[k].Shows(shots[k].cursorColumn, shots[k].cursorRow)) << "key " << k;
        }
    }
}

TEST(EditorViewport, ListsScrollOnlyAtTheWindowsEdgeByWholeRows) {
    std::string script = "{F3}";
    for (int i = 0; i < 40; ++i) {
        script += "{Down}";
    }
    for (int i = 0; i < 40; ++i) {
        script += "{Up}";
    }
    RunIn(80, 24, script + "{Esc}");
    for (size_t k = 1; k < 80; ++k) {
        const ScreenShot& before = Shot(k);
        const ScreenShot& after = Shot(k + 1);
        const int row = after.RowWithAttr(CurrentFieldAttr);
        ASSERT_NE(row, 0) << k;
        EXPECT_TRUE(after.Shows(22, row)) << "key " << k;
        // A move that stays inside the window never scrolls it; one that
        // leaves it scrolls by the one row it went.
        const int scrolled = after.view.top - before.view.top;
        EXPECT_EQ(scrolled, before.Shows(22, row) ? 0 : (k <= 40 ? 1 : -1)) << "key " << k;
    }
    EXPECT_EQ(Shot(1).view.top, 3);   // as on the thing editor: the list's first row is inside
    EXPECT_EQ(Shot(41).view.top, 22); // the page's last row (45) at the bottom edge
    // Back at record 0 the headers above it come into view with the box's top.
    EXPECT_EQ(Shot(81).view.top, 3);
    EXPECT_NE(Shot(81).shown.find("Number   Name"), std::string::npos);
}

// The first and last frame numbers a shot shows of the frame list.
std::pair<int, int> FramesShown(const ScreenShot& shot) {
    std::pair<int, int> shown{-1, -1};
    for (int row = ListFirstRow; row < ListFirstRow + ListPageRows; ++row) {
        if (shot.Shows(7, row)) {
            const int number = std::stoi(shot.Text(7, row, 4));
            shown.first = shown.first < 0 ? number : shown.first;
            shown.second = number;
        }
    }
    return shown;
}

// A page is what the terminal shows of the list (at 80 x 24 the rows 8..26
// under the window from the box's top; 38 on the whole screen): PageDown goes
// on with the record after the last one seen, PageUp ends with the one before
// the first.
TEST(EditorViewport, PagesMoveByTheRecordsInView) {
    for (const auto& [cols, rows, page] : {std::tuple{80, 24, 19}, std::tuple{80, 50, 38}}) {
        SCOPED_TRACE(rows);
        RunIn(cols, rows, "{F3}{PgDn}{PgDn}{PgUp}{Esc}");
        for (size_t k = 1; k <= 3; ++k) {
            const auto before = FramesShown(Shot(k));
            const auto after = FramesShown(Shot(k + 1));
            EXPECT_EQ(before.second - before.first + 1, page) << "key " << k;
            if (k < 3) {
                EXPECT_EQ(after.first, before.second + 1) << "key " << k;
            } else {
                EXPECT_EQ(after.second, before.first - 1) << "key " << k;
            }
        }
    }
}

TEST(EditorViewport, BoxesShowWhereInputHappensAndWhatTheyAreAbout) {
    std::string pickerDowns;
    for (int i = 0; i < 30; ++i) {
        pickerDowns += "{Down}";
    }
    RunIn(80, 24,
          "{Down}{Enter}123{Enter}" // keys 0..5: a prompt over the thing editor
          "g" +
              pickerDowns +
              "{Esc}"                // keys 6..37: the name picker
              "{F1}{F10}"            // keys 38, 39: help
              "a{F10}"               // keys 40, 41: about
              "{F7}{Enter}ab{Esc}n"  // keys 42..47: the string input box
              "{Space}{F10}{Esc}y"); // keys 48..51: the string view box, quit
    ExpectTheCursorShownWherever(ScreensAtKeys());
    // The prompt and the row it edits are both in view.
    for (size_t k = 2; k <= 5; ++k) {
        EXPECT_TRUE(Shot(k).Contains("Enter a new value:")) << k;
        EXPECT_TRUE(ShowsRows(Shot(k), 23, 28)) << k;
        EXPECT_TRUE(Shot(k).Shows(22, 15)) << k;
    }
    // The picker's selected name, however far it goes.
    for (size_t k = 7; k <= 37; ++k) {
        const int row = Shot(k).RowWithAttr(PickedAttr);
        ASSERT_NE(row, 0) << k;
        EXPECT_TRUE(Shot(k).Shows(31, row)) << k;
    }
    EXPECT_TRUE(ShowsRows(Shot(7), 12, 14)); // its title when it opens
    // Help: the whole list of keys; about: the description and every setting.
    EXPECT_TRUE(ShowsRows(Shot(39), 18, 39));
    EXPECT_TRUE(ShowsRows(Shot(41), 15, 38));
    // While typing, the current string's first lines above the input box.
    EXPECT_NE(Shot(44).shown.find("This is the current text string:"), std::string::npos);
    EXPECT_NE(Shot(44).shown.find("Enter new text."), std::string::npos);
    EXPECT_TRUE(ShowsRows(Shot(44), 1, 24));
    EXPECT_EQ(Shot(44).view.top, 1);
    EXPECT_TRUE(Shot(47).Contains("Save your text changes?"));
    EXPECT_TRUE(ShowsRows(Shot(47), 23, 27));
    // The string view box whole.
    EXPECT_TRUE(Shot(49).Contains("This is the current text string:"));
    EXPECT_TRUE(ShowsRows(Shot(49), 1, 24));
}

// Even the smallest terminal shows a line of the current string above the
// input while a replacement is typed.
TEST(EditorViewport, TheSmallestTerminalShowsTheStringAboveItsInput) {
    RunIn(40, 12, "{F7}{Enter}{Esc}{Esc}");
    const ScreenShot& typing = Shot(2);
    ASSERT_TRUE(typing.cursorShown);
    EXPECT_TRUE(typing.Shows(typing.cursorColumn, typing.cursorRow));
    EXPECT_TRUE(typing.Shows(3, 5)) << typing.shown;
    EXPECT_NE(typing.shown.find("Enter new text."), std::string::npos) << typing.shown;
}

TEST(EditorViewport, NarrowTerminalsFollowTheCurrentField) {
    RunIn(40, 12, "{F3}{Right}{Right}{Right}{Right}{Right}{Left}{Left}{Left}{Left}{Left}{Esc}");
    const ListField fields[] = {{22, 5}, {27, 8}, {35, 7}, {42, 10}, {52, 9}, {61, 15}};
    for (size_t k = 1; k <= 11; ++k) {
        const size_t field = k <= 6 ? k - 1 : 11 - k;
        const ScreenShot& shot = Shot(k);
        EXPECT_TRUE(shot.Shows(fields[field].column, 8)) << k;
        EXPECT_TRUE(shot.Shows(fields[field].column + fields[field].room - 1, 8)) << k;
    }
    EXPECT_EQ(Shot(6).view.left, 37); // the code pointer's cells at the right edge
}

TEST(EditorViewport, ATerminalOfTheWholeScreenShowsItAsItIs) {
    RunIn(80, 50, "{F3}{Down}{Enter}{Esc}{F1}{F10}{F2}g{Esc}{Esc}");
    for (const ScreenShot& shot : ScreensAtKeys()) {
        std::string whole;
        for (int row = 1; row <= 50; ++row) {
            whole += shot.Row(row) + "\n";
        }
        EXPECT_EQ(shot.shown, whole);
    }
}

} // namespace
