/*
 * Moves the cursor of the list screens and of the one-record editors by changing a ScreenView's
 * itemIndex, topIndex and fieldNumber, and returns how much must be repainted. In lists, topIndex
 * is kept between 0 and LastPageTop, so a page never runs past the last record. The one-record
 * editors cycle through their rows with Cycle, wrapping at both ends, and step through records
 * through MoveRecord, which also sets panelMask so that every panel repaints.
 */
#include "editor/movement.h"

#include <algorithm>

#include "editor/thing_rows.h"
#include "editor/weapon_rows.h"

namespace {

// A page can never start before the first record, however short the table.
int LastPageTop(int last) {
    // With a 38-row page and last record 100 this gives 63, so records 63..100 fill the page. A
    // table of 10 records gives 0.
    return std::max(0, last - (ListPageRows - 1));
}

// Moves a value one step up or down inside first..last, wrapping at the ends.
int Cycle(int value, int step, int first, int last) {
    // Only one step is taken, so `value` must already lie in first..last. For example, 6 + 1 with
    // range 1..6 wraps to 1.
    if (value + step > last) {
        return first;
    }
    if (value + step < first) {
        return last;
    }
    return value + step;
}

// Home, End, PageUp and PageDown of the one-record editors: to the first, the
// last, the previous or the next record, repainting every value.
RedrawLevel MoveRecord(ScreenView& view, Move move, RedrawLevel level) {
    int last = LastIndex(view);
    int i = view.itemIndex;
    int target = i;
    switch (move) {
    case Move::Home:
        target = 0;
        break;
    case Move::End:
        target = last;
        break;
    case Move::PageUp:
        target = std::max(i - 1, 0);
        break;
    case Move::PageDown:
        target = std::min(i + 1, last);
        break;
    default:
        return level;
    }
    // A key that cannot move, such as Home on record 0, repaints nothing.
    if (target == i) {
        return RedrawLevel::None;
    }
    view.itemIndex = static_cast<int16_t>(target);
    view.panelMask = AllPanels;
    return RedrawLevel::Page;
}

} // namespace

RedrawLevel MoveInList(ScreenView& view, Move move, int columns, RedrawLevel level, int pageRows) {
    const int n = LastIndex(view);
    // The page step stays within 1..ListPageRows, whatever the caller passes.
    const int page = std::clamp(pageRows, 1, ListPageRows);
    int i = view.itemIndex;
    int t = view.topIndex;
    switch (move) {
    case Move::Left:
        view.fieldNumber = static_cast<int16_t>(Cycle(view.fieldNumber, -1, 1, columns));
        return level;
    case Move::Right:
        view.fieldNumber = static_cast<int16_t>(Cycle(view.fieldNumber, 1, 1, columns));
        return level;
    case Move::Up:
        // Up on record 0 paints nothing. If the cursor has moved above the page, the page scrolls
        // up by one and is repainted whole.
        if (i > 0) {
            --i;
        } else {
            level = RedrawLevel::None;
        }
        if (i < t) {
            t = t > 0 ? t - 1 : t;
            level = RedrawLevel::Page;
        }
        break;
    case Move::Down:
        if (i < n) {
            ++i;
        } else {
            level = RedrawLevel::None;
        }
        // Scrolling down stops at LastPageTop, so the page never shows rows past the end.
        if (i > t + ListPageRows - 1) {
            t = t < LastPageTop(n) ? t + 1 : t;
            level = RedrawLevel::Page;
        }
        break;
    case Move::PageUp:
        // The level is decided from the position before the move. Cursor and top move together, so
        // the cursor keeps its page row until a clamp stops it: i=50, t=40, page 38 gives i=12,
        // t=2.
        level = i == 0 ? RedrawLevel::None : RedrawLevel::Page;
        i = std::max(i - page, 0);
        t = std::max(t - page, 0);
        break;
    case Move::PageDown:
        level = i == n ? RedrawLevel::None : RedrawLevel::Page;
        i = std::min(i + page, n);
        // For n=100, LastPageTop is 63, so i=50, t=40 gives i=88, t=63, and the cursor lands on
        // page row 25.
        t = std::min(t + page, LastPageTop(n));
        break;
    case Move::Home:
        level = i == 0 ? RedrawLevel::None : RedrawLevel::Page;
        t = 0;
        i = 0;
        break;
    case Move::End:
        level = i == n ? RedrawLevel::None : RedrawLevel::Page;
        // End puts the last record on the bottom row of the page, or lower on the page when the
        // table is shorter than a page.
        t = LastPageTop(n);
        i = n;
        break;
    }
    view.itemIndex = static_cast<int16_t>(i);
    view.topIndex = static_cast<int16_t>(t);
    return level;
}

RedrawLevel MoveInThingEditor(ScreenView& view, int& thingColumn, Move move, RedrawLevel level) {
    const std::span<const ThingRow> rows = ThingColumnRows(thingColumn);
    switch (move) {
    case Move::Left:
    case Move::Right:
        // Changing column also moves the cursor to the new column's first row, and all panels
        // repaint because the highlighted column changes.
        thingColumn = Cycle(thingColumn, move == Move::Right ? 1 : -1, 0, ThingColumnCount - 1);
        view.fieldNumber = static_cast<int16_t>(ThingColumnRows(thingColumn).front().row);
        view.panelMask = AllPanels;
        return RedrawLevel::Page;
    case Move::Up:
    case Move::Down:
        // Up and Down cycle between the row numbers of the current column's first and last rows.
        view.fieldNumber = static_cast<int16_t>(Cycle(view.fieldNumber, move == Move::Down ? 1 : -1,
                                                      rows.front().row, rows.back().row));
        return level;
    default:
        return MoveRecord(view, move, level);
    }
}

RedrawLevel MoveInWeaponEditor(ScreenView& view, Move move, RedrawLevel level) {
    switch (move) {
    case Move::Left:
    case Move::Right:
        // The weapon editor has one column, so Left and Right do nothing.
        return RedrawLevel::None;
    case Move::Up:
    case Move::Down:
        view.fieldNumber = static_cast<int16_t>(
            Cycle(view.fieldNumber, move == Move::Down ? 1 : -1, 1, WeaponRowCount));
        return level;
    default:
        return MoveRecord(view, move, level);
    }
}

RedrawLevel ScrollList(ScreenView& view, int rows) {
    const int n = LastIndex(view);
    // The top is clamped first, then the cursor is pulled onto the new page. With n=100, t=0, i=5
    // and rows=+10, this gives t=10, i=10.
    const int t = std::clamp(view.topIndex + rows, 0, LastPageTop(n));
    const int i = std::clamp(static_cast<int>(view.itemIndex), t, t + ListPageRows - 1);
    if (t == view.topIndex && i == view.itemIndex) {
        return RedrawLevel::None;
    }
    view.topIndex = static_cast<int16_t>(t);
    // On a table shorter than a page, the page clamp can place the cursor past the end. The min
    // with n brings it back, so n=10 keeps i at most 10.
    view.itemIndex = static_cast<int16_t>(std::min(i, n));
    return RedrawLevel::Page;
}

int16_t TopIndexShowing(const ScreenView& view) {
    const int i = view.itemIndex;
    const int t = view.topIndex;
    const int n = LastIndex(view);
    if (t <= i && i <= t + ListPageRows - 1) {
        return view.topIndex;
    }
    // A record near the start shows the first page. Otherwise the record goes on page row 18, the
    // middle of a 38-row page: i=60 with n=100 gives top 42. Past n-37 the last page is shown, so
    // i=80 gives top 63.
    if (i < ListPageRows / 2 - 1) {
        return 0;
    }
    if (i <= n - (ListPageRows - 1)) {
        return static_cast<int16_t>(i - (ListPageRows / 2 - 1));
    }
    return static_cast<int16_t>(LastPageTop(n));
}
