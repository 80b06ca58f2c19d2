#pragma once

#include <array>
#include <cstdint>
#include <string>

// A terminal with fewer rows or columns than the text screen shows a window
// onto it. The window follows the focus the program tells (what it is busy
// with on the screen) and the cursor whenever it is shown, and moves as
// little as it can: a focus that stays inside the window never moves it.
// The screen itself is not touched; only what a front end shows of it.

// A rectangle of text-screen cells, 1-based, corners included.
struct ScreenRect {
    int left = 1;
    int top = 1;
    int right = 1;
    int bottom = 1;
};

// What the program is busy with, most important first. Along each axis the
// window holds the first rectangle, widened by every further one that still
// fits together with what was taken before.
struct ViewportFocus {
    static constexpr int Capacity = 8;
    std::array<ScreenRect, Capacity> rects{};
    int count = 0;
};

// Tells the focus (the one call the screens and boxes make); returns the
// focus told before, so that a box can give it back when it closes.
ViewportFocus ViewportSetFocus(const ViewportFocus& focus);

// Moves the window by `rows` (up when negative) by hand, as the mouse wheel
// does, within the screen: it stays where it was moved, the focus in sight
// or not, until the focus is told again.
void ViewportScroll(int rows);

// The smallest terminal that gets a window; a smaller one gets a notice.
inline constexpr int ViewportMinCols = 40;
inline constexpr int ViewportMinRows = 12;

// Where the window stands in a terminal of a given size.
struct Viewport {
    int termCols = 0;
    int termRows = 0;
    bool usable = false; // false: the terminal is below the smallest size
    int cols = 0;        // text-screen columns and rows shown
    int rows = 0;
    int left = 1; // the screen cell in the terminal's top left cell
    int top = 1;
    bool rowBar = false;    // rows are cut: a scroll bar right of the window
    bool columnBar = false; // columns are cut: a scroll bar below the window
};

// Places the window for a terminal of termCols x termRows onto the text
// screen as it is now, moving it from where `view` stood no more than the
// focus needs. A terminal that holds the whole screen shows it at (1, 1)
// without bars.
void ViewportPlace(Viewport& view, int termCols, int termRows);

// What the display shows of the text screen as a front end last placed its
// window: the whole screen until one is placed, and whenever the terminal
// holds it all; a terminal too small for a window leaves the last one.
struct ViewportShown {
    ScreenRect cells; // the cells in view now
    int rows = 0;     // screen rows in view at once (cells' height)
    // The last column the window can ever bring into view: where a scroll bar
    // takes the 80th of 80 terminal columns, column 80 is never shown.
    int reachColumn = 0;
};
ViewportShown ViewportShownNow();

// What the terminal shows in its cell (termCol, termRow), both from 1: a
// screen cell, a cell of a scroll bar, or nothing (`shown` false: the cell
// lies outside the window and its bars).
struct ViewportCell {
    bool shown = false;
    uint8_t ch = ' ';
    uint8_t attr = 0;
};
ViewportCell ViewportCellAt(const Viewport& view, int termCol, int termRow);

// The screen cell that a terminal cell shows; false on a bar or outside the window.
bool ViewportScreenCell(const Viewport& view, int termCol, int termRow, int* col, int* row);

// What the terminal shows, one line per terminal row (UTF-8, trailing blanks
// removed); empty when the terminal is too small for a window.
std::string ViewportDumpUtf8(const Viewport& view);

// Forgets the focus (program start and tests).
void ViewportReset();
