#include <gtest/gtest.h>

#include <string>

#include "platform/console/console.h"
#include "platform/console/text_screen.h"
#include "platform/console/video.h"
#include "platform/console/viewport.h"
#include "platform/frontends/headless.h"

namespace {

// The 80 x 50 screen with a background and, on every row, its number.
void StartScreen() {
    HeadlessStart("");
    VideoSetMode(VideoText50);
    ConSetCursor(ConCursorHidden);
    for (int row = 1; row <= 50; ++row) {
        for (int col = 1; col <= 80; ++col) {
            TextPutCell(col, row, 0xB0, 0x71);
        }
        ConGotoXY(3, row);
        ConSetAttr(0x1F);
        ConPrintf("row %d", row);
    }
}

void Focus(std::initializer_list<ScreenRect> rects) {
    ViewportFocus focus;
    for (const ScreenRect& rect : rects) {
        focus.rects[static_cast<size_t>(focus.count++)] = rect;
    }
    ViewportSetFocus(focus);
}

ScreenRect Row(int row) {
    return {5, row, 20, row};
}

TEST(Viewport, AWholeScreenTerminalShowsTheScreenAsItIs) {
    StartScreen();
    Focus({Row(45)});
    for (const auto& [cols, rows] : {std::pair{80, 50}, std::pair{120, 60}}) {
        Viewport view;
        ViewportPlace(view, cols, rows);
        EXPECT_TRUE(view.usable);
        EXPECT_EQ(view.cols, 80);
        EXPECT_EQ(view.rows, 50);
        EXPECT_EQ(view.left, 1);
        EXPECT_EQ(view.top, 1);
        EXPECT_FALSE(view.rowBar || view.columnBar);
        std::string expected = TextDumpUtf8();
        expected.append(static_cast<size_t>(rows - 50), '\n');
        EXPECT_EQ(ViewportDumpUtf8(view), expected);
    }
}

TEST(Viewport, SizesBarsAndTheSmallestTerminal) {
    StartScreen();
    struct Case {
        int termCols, termRows;
        bool usable;
        int cols, rows;
        bool rowBar, columnBar;
    };
    const Case cases[] = {
        {80, 24, true, 79, 24, true, false},  // the bar takes column 80, which holds no value
        {100, 30, true, 80, 30, true, false}, // the bar beside the screen
        {60, 20, true, 59, 19, true, true},   // both bars
        {79, 60, true, 79, 50, false, true},  // only columns are cut
        {40, 12, true, 39, 11, true, true},   // the smallest window
        {39, 30, false, 0, 0, false, false},  // too narrow: the notice
        {80, 11, false, 0, 0, false, false},  // too low
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.termCols << " x " << c.termRows);
        Viewport view;
        ViewportPlace(view, c.termCols, c.termRows);
        EXPECT_EQ(view.usable, c.usable);
        if (!c.usable) {
            EXPECT_EQ(ViewportDumpUtf8(view), "");
            continue;
        }
        EXPECT_EQ(view.cols, c.cols);
        EXPECT_EQ(view.rows, c.rows);
        EXPECT_EQ(view.rowBar, c.rowBar);
        EXPECT_EQ(view.columnBar, c.columnBar);
    }
}

TEST(Viewport, FollowsTheFocusAndMovesAsLittleAsItCan) {
    StartScreen();
    Viewport view;
    struct Step {
        std::initializer_list<ScreenRect> focus;
        int top;
    };
    const Step steps[] = {
        {{Row(10)}, 1},                   // inside: no move
        {{Row(30)}, 7},                   // below: the row comes in at the bottom edge
        {{Row(31)}, 8},                   // one row further: one row of scroll
        {{Row(20)}, 8},                   // inside again: no move
        {{Row(5)}, 5},                    // above: in at the top edge
        {{Row(25), {1, 23, 60, 28}}, 5},  // a box whole, already inside
        {{Row(45), {1, 23, 60, 28}}, 22}, // the row and the box both fit
        {{Row(45), {1, 10, 60, 42}}, 22}, // the box does not fit: the row alone
        {{{1, 10, 60, 42}, Row(45)}, 10}, // too large at first: its start
        {{{1, 40, 80, 51}}, 27},          // past the screen's end: clipped
    };
    for (const Step& step : steps) {
        Focus(step.focus);
        ViewportPlace(view, 80, 24);
        EXPECT_EQ(view.top, step.top) << "focus first row " << step.focus.begin()->top;
        EXPECT_EQ(view.left, 1);
    }
    // Columns follow the same rule once they are cut.
    view = Viewport{};
    Focus({{70, 30, 75, 30}, {4, 30, 76, 30}});
    ViewportPlace(view, 60, 20);
    EXPECT_EQ(view.left, 17);
    EXPECT_EQ(view.top, 12);
    Focus({{22, 30, 26, 30}});
    ViewportPlace(view, 60, 20);
    EXPECT_EQ(view.left, 17);
    Focus({{10, 30, 14, 30}});
    ViewportPlace(view, 60, 20);
    EXPECT_EQ(view.left, 10);
}

TEST(Viewport, TheShownCursorComesFirst) {
    StartScreen();
    Focus({{1, 1, 80, 24}});
    Viewport view;
    ConGotoXY(10, 40);
    ConSetCursor(ConCursorNormal);
    ViewportPlace(view, 80, 24);
    EXPECT_EQ(view.top, 17);
    ConSetCursor(ConCursorHidden);
    ViewportPlace(view, 80, 24);
    EXPECT_EQ(view.top, 1);
}

TEST(Viewport, ShowsTheWindowAndWhereItStands) {
    StartScreen();
    Focus({Row(50)});
    Viewport view;
    ViewportPlace(view, 80, 24);
    ASSERT_EQ(view.top, 27);
    const std::string dump = ViewportDumpUtf8(view);
    // Row 1 of the terminal is screen row 27; column 80 is the bar, whose
    // thumb covers its lower half (the window's share of the screen).
    std::string shade;
    for (int col = 9; col <= 80; ++col) {
        shade += "░";
    }
    EXPECT_EQ(dump.substr(0, dump.find('\n')), "░░row 27" + shade);
    for (int termRow = 1; termRow <= 24; ++termRow) {
        const ViewportCell bar = ViewportCellAt(view, 80, termRow);
        EXPECT_TRUE(bar.shown);
        EXPECT_EQ(bar.attr, 0x71);
        EXPECT_EQ(bar.ch, termRow >= 13 ? 0xDB : 0xB0) << termRow;
    }
    int col = 0;
    int row = 0;
    ASSERT_TRUE(ViewportScreenCell(view, 3, 1, &col, &row));
    EXPECT_EQ(col, 3);
    EXPECT_EQ(row, 27);
    EXPECT_FALSE(ViewportScreenCell(view, 80, 1, &col, &row)); // the bar
    EXPECT_FALSE(ViewportCellAt(view, 81, 1).shown);
}

TEST(Viewport, HeadlessFollowsATerminalOfAGivenSizeAtEveryPresent) {
    StartScreen();
    HeadlessFollowViewport(80, 24);
    Focus({Row(40)});
    VideoPresent();
    EXPECT_EQ(HeadlessViewport().top, 17);
    EXPECT_EQ(TextRows(), 50); // the screen itself stays whole
    HeadlessFollowViewport(0, 0);
    Focus({Row(2)});
    VideoPresent();
    EXPECT_EQ(HeadlessViewport().top, 1);
    EXPECT_EQ(HeadlessViewport().termCols, 0);
}

} // namespace
