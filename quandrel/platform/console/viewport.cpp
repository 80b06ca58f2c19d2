#include "platform/console/viewport.h"

#include <algorithm>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/cp437.h"
#include "platform/console/frontend.h"
#include "platform/console/text_screen.h"

namespace {

ViewportFocus gFocus;

// Rows the window was moved by hand and not yet placed; while `byHand`, the
// window stays where the hand left it instead of following the focus.
struct HandScroll {
    bool byHand = false;
    int rows = 0;
};
HandScroll gScroll;

// The window a front end placed last; none yet while `placed` is false.
struct LastPlaced {
    bool placed = false;
    ViewportShown shown;
};
LastPlaced gPlaced;

void RememberPlaced(const Viewport& view) {
    gPlaced.placed = true;
    gPlaced.shown.cells = {view.left, view.top, view.left + view.cols - 1,
                           view.top + view.rows - 1};
    gPlaced.shown.rows = view.rows;
    gPlaced.shown.reachColumn = view.columnBar ? TextCols : view.cols;
}

// The scroll bars: a light-shade track with a solid thumb, in the colours of
// the screen's background.
constexpr uint8_t BarAttr = 0x71;
constexpr uint8_t BarTrack = 0xB0;
constexpr uint8_t BarThumb = 0xDB;

// Cells first..last along one axis; empty when first > last.
struct Span {
    int first = 1;
    int last = 0;
    bool Empty() const { return first > last; }
    int Length() const { return last - first + 1; }
};

Span AlongAxis(const ScreenRect& rect, bool vertical, int extent) {
    const int a = vertical ? rect.top : rect.left;
    const int b = vertical ? rect.bottom : rect.right;
    return {std::max(1, std::min(a, b)), std::min(extent, std::max(a, b))};
}

// The cursor, while it is shown, comes before everything the program told:
// typing must always be seen.
ViewportFocus FocusNow() {
    if (!PlatformDisplayTaken() || ConCursorShape() == ConCursorHidden) {
        return gFocus;
    }
    ViewportFocus focus;
    focus.rects[0] = {ConWhereX(), ConWhereY(), ConWhereX(), ConWhereY()};
    focus.count = 1;
    for (int i = 0; i < gFocus.count && focus.count < ViewportFocus::Capacity; ++i) {
        focus.rects[static_cast<size_t>(focus.count++)] = gFocus.rects[static_cast<size_t>(i)];
    }
    return focus;
}

// The cells the window must hold along one axis: the first rectangle (its
// start, if even that is too large), widened by each further rectangle that
// fits together with what was taken before.
Span Wanted(const ViewportFocus& focus, bool vertical, int size, int extent) {
    Span want;
    for (int i = 0; i < focus.count; ++i) {
        const Span span = AlongAxis(focus.rects[static_cast<size_t>(i)], vertical, extent);
        if (span.Empty()) {
            continue;
        }
        if (want.Empty()) {
            if (span.Length() > size) {
                return {span.first, span.first + size - 1};
            }
            want = span;
            continue;
        }
        const Span both{std::min(want.first, span.first), std::max(want.last, span.last)};
        if (both.Length() <= size) {
            want = both;
        }
    }
    return want;
}

// Moves a window of `size` cells starting at `origin` as little as needed to
// hold `want`, keeping it inside 1..extent.
int Follow(int origin, int size, int extent, Span want) {
    if (!want.Empty()) {
        if (want.first < origin) {
            origin = want.first;
        } else if (want.last > origin + size - 1) {
            origin = want.last - size + 1;
        }
    }
    return std::clamp(origin, 1, std::max(1, extent - size + 1));
}

// Cell `index` of a bar `length` cells long, for a window of `shown` cells
// from `origin` onto `extent` cells: the thumb covers the window's share.
ViewportCell BarCell(int index, int length, int origin, int shown, int extent) {
    const int start = (origin - 1) * length / extent;
    const int end = std::max(start + 1, ((origin - 1 + shown) * length + extent - 1) / extent);
    const bool thumb = index >= start && index < end;
    return {true, thumb ? BarThumb : BarTrack, BarAttr};
}

} // namespace

ViewportFocus ViewportSetFocus(const ViewportFocus& focus) {
    const ViewportFocus before = gFocus;
    gFocus = focus;
    gScroll = HandScroll{};
    gFocus.count = std::clamp(gFocus.count, 0, ViewportFocus::Capacity);
    return before;
}

void ViewportPlace(Viewport& view, int termCols, int termRows) {
    const int screenRows = TextRows();
    view.termCols = termCols;
    view.termRows = termRows;
    if (termCols >= TextCols && termRows >= screenRows) {
        view.usable = true;
        view.cols = TextCols;
        view.rows = screenRows;
        view.left = 1;
        view.top = 1;
        view.rowBar = false;
        view.columnBar = false;
        gScroll.rows = 0;
        RememberPlaced(view);
        return;
    }
    view.usable = termCols >= ViewportMinCols && termRows >= ViewportMinRows;
    if (!view.usable) {
        return; // the window keeps its place for when the terminal grows again
    }
    view.columnBar = termCols < TextCols;
    const int rowsRoom = termRows - (view.columnBar ? 1 : 0);
    view.rowBar = rowsRoom < screenRows;
    view.rows = std::min(rowsRoom, screenRows);
    // Where the bar takes the 80th of 80 columns the window does not scroll
    // sideways for it: that column holds only background, borders and shadows.
    view.cols = std::min(TextCols, termCols - (view.rowBar ? 1 : 0));
    const ViewportFocus focus = FocusNow();
    if (gScroll.byHand) {
        view.top = std::clamp(view.top + gScroll.rows, 1, std::max(1, screenRows - view.rows + 1));
        gScroll.rows = 0;
    } else {
        view.top =
            Follow(view.top, view.rows, screenRows, Wanted(focus, true, view.rows, screenRows));
    }
    view.left = view.columnBar ? Follow(view.left, view.cols, TextCols,
                                        Wanted(focus, false, view.cols, TextCols))
                               : 1;
    RememberPlaced(view);
}

ViewportShown ViewportShownNow() {
    if (gPlaced.placed) {
        return gPlaced.shown;
    }
    return {{1, 1, TextCols, TextRows()}, TextRows(), TextCols};
}

ViewportCell ViewportCellAt(const Viewport& view, int termCol, int termRow) {
    if (!view.usable || termCol < 1 || termRow < 1) {
        return {};
    }
    if (termCol <= view.cols && termRow <= view.rows) {
        const int col = view.left + termCol - 1;
        const int row = view.top + termRow - 1;
        return {true, TextChar(col, row), TextAttr(col, row)};
    }
    if (view.rowBar && termCol == view.cols + 1 && termRow <= view.rows) {
        return BarCell(termRow - 1, view.rows, view.top, view.rows, TextRows());
    }
    if (view.columnBar && termRow == view.rows + 1 && termCol <= view.cols) {
        return BarCell(termCol - 1, view.cols, view.left, view.cols, TextCols);
    }
    return {};
}

bool ViewportScreenCell(const Viewport& view, int termCol, int termRow, int* col, int* row) {
    if (!view.usable || termCol < 1 || termRow < 1 || termCol > view.cols || termRow > view.rows) {
        return false;
    }
    *col = view.left + termCol - 1;
    *row = view.top + termRow - 1;
    return true;
}

std::string ViewportDumpUtf8(const Viewport& view) {
    std::string dump;
    if (!view.usable) {
        return dump;
    }
    std::vector<uint8_t> line;
    for (int termRow = 1; termRow <= view.termRows; ++termRow) {
        line.clear();
        for (int termCol = 1; termCol <= view.termCols; ++termCol) {
            const ViewportCell cell = ViewportCellAt(view, termCol, termRow);
            line.push_back(cell.shown ? cell.ch : ' ');
        }
        while (!line.empty() && (line.back() == ' ' || line.back() == 0)) {
            line.pop_back();
        }
        for (uint8_t ch : line) {
            Cp437AppendUtf8(dump, ch);
        }
        dump += '\n';
    }
    return dump;
}

void ViewportScroll(int rows) {
    gScroll.byHand = true;
    gScroll.rows += rows;
}

void ViewportReset() {
    gFocus = ViewportFocus{};
    gScroll = HandScroll{};
    gPlaced = LastPlaced{};
}
