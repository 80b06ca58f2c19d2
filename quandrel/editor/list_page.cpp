/*
 * Draws the list screens row by row and maps a screen cell back to a record and field.
 * DrawListScreen stores its layout in shownList, and ListCellAt reads it later, so a click can
 * only be resolved against a list that has been drawn at least once. PageRowsToPaint limits each
 * repaint to the rows the redraw level needs. PutListColumns and the format helpers write each
 * row's values in the colour and number base the editor state asks for.
 */
#include "editor/list_page.h"

#include <algorithm>
#include <string>

#include "platform/console/console.h"
#include "platform/console/viewport.h"
#include "screen/screen.h"
#include "screen/screen_focus.h"

namespace {

// The list on the screen, kept for finding what a click is on.
const ListLayout* shownList = nullptr;

} // namespace

// At Rows the cursor's page row and its neighbours are painted, so the row the cursor left is
// repainted too: cursor on page row 10 gives rows 9..11, on row 0 gives 0..1, and on row 37 of a
// 38-row page gives 35..37.
PageRows PageRowsToPaint(const ScreenView& view, RedrawLevel level) {
    switch (level) {
    case RedrawLevel::None:
        return {0, -1};
    case RedrawLevel::Rows: {
        const int row = view.itemIndex - view.topIndex;
        if (row <= 0) {
            return {0, 1};
        }
        if (row >= ListPageRows - 1) {
            return {ListPageRows - 3, ListPageRows - 1};
        }
        return {row - 1, row + 1};
    }
    case RedrawLevel::Page:
    case RedrawLevel::Full:
        break;
    }
    // Page and Full fall through to here and repaint the whole page.
    return {0, ListPageRows - 1};
}

void DrawListScreen(const ListLayout& layout) {
    const EditorState& editor = Editor();
    const ScreenView& view = CurrentView();
    shownList = &layout;
    // The frame and headers are drawn only at Full; lower levels repaint rows only.
    if (editor.redrawLevel == RedrawLevel::Full) {
        DrawBox(DoubleBorder, PanelAttr, layout.left, layout.top, layout.right, layout.bottom);
        ConSetAttr(PanelAttr);
        PutText(layout.headerColumn, 5, layout.header1);
        PutText(layout.headerColumn, 6, layout.header2);
    }
    const PageRows rows = PageRowsToPaint(view, editor.redrawLevel);
    const int last = LastIndex(view);
    for (int k = rows.first; k <= rows.last; ++k) {
        const int record = view.topIndex + k;
        if (record < 0 || record > last) {
            continue;
        }
        ConSetAttr(PanelAttr);
        layout.drawRow(record, ListFirstRow + k, record == view.itemIndex);
    }
    const int row = ListFirstRow + view.itemIndex - view.topIndex;
    // The field number is 1-based. A number beyond this layout's columns falls back to the first
    // column, so the focus rectangle always has a place.
    const size_t field = static_cast<size_t>(view.fieldNumber - 1);
    const ListField& place = layout.columns[field < layout.columns.size() ? field : 0].place;
    const ScreenRect cells = {place.column, row, place.column + place.room - 1, row};
    const ScreenRect line = {layout.left, row, layout.right, row};
    if (view.itemIndex == 0) {
        FocusOnScreen({cells, line, {layout.left, layout.top, layout.right, row}});
    } else {
        FocusOnScreen({cells, line});
    }
}

// The page's screen rows are intersected with the rows the viewport shows. With ListFirstRow 8 and
// the viewport showing rows 0..24, that gives rows 8..24, so 17. The result is never below 1, so
// paging still moves on a tiny window.
int ListRowsInView() {
    const ScreenRect shown = ViewportShownNow().cells;
    const int first = std::max(ListFirstRow, shown.top);
    const int last = std::min(ListFirstRow + ListPageRows - 1, shown.bottom);
    return std::clamp(last - first + 1, 1, ListPageRows);
}

ListCell ListCellAt(const ScreenView& view, int column, int row) {
    const int k = row - ListFirstRow;
    const int record = view.topIndex + k;
    // The border columns themselves count as off the list, as does any row below the last record.
    if (shownList == nullptr || column <= shownList->left || column >= shownList->right || k < 0 ||
        k >= ListPageRows || record > LastIndex(view)) {
        return ListCell{};
    }
    ListCell cell{record, 0};
    for (size_t n = 0; n < shownList->columns.size(); ++n) {
        const ListField& field = shownList->columns[n].place;
        // A column inside no field's cells leaves field 0. With FrameColumns, column 30 lies in
        // 27..34 and gives field 2, and column 36 lies in 35..41 and gives field 3.
        if (column >= field.column && column < field.column + field.room) {
            cell.field = static_cast<int>(n) + 1;
        }
    }
    return cell;
}

void PutListColumns(std::span<const ListColumn> columns, int record, int row, bool current,
                    std::string (*text)(int record, const ListColumn& column),
                    bool (*changed)(int record, int fieldNumber)) {
    for (size_t n = 0; n < columns.size(); ++n) {
        const int fieldNumber = static_cast<int>(n) + 1;
        // Without a `changed` callback no column is ever marked.
        const bool marked = changed != nullptr && changed(record, fieldNumber);
        if (current) {
            FieldAttr(fieldNumber, marked);
        } else {
            ConSetAttr(marked ? ChangedValueAttr : PanelAttr);
        }
        const ListField& place = columns[n].place;
        PutValue(place.column, row, text(record, columns[n]), place.room);
    }
}

std::string ListColumnNumber(const ListColumn& column, int32_t value) {
    return FormatValue(BaseFormat(column.hexFormat, column.decimalFormat), value);
}

const char* BaseFormat(const char* hexFormat, const char* decimalFormat) {
    return Editor().decimalMode ? decimalFormat : hexFormat;
}

void PutName(int column, int row, std::string_view name, int width, int room) {
    NameAttr(name);
    std::string shown(name.substr(0, static_cast<size_t>(room)));
    // The name is first cut to `room`, then padded to `width` with spaces: "IMP" with width 8
    // becomes "IMP" followed by five spaces.
    if (static_cast<int>(shown.size()) < width) {
        shown.resize(static_cast<size_t>(width), ' ');
    }
    PutText(column, row, shown);
    // The panel colour is restored so that later text is not drawn in the name's colour.
    ConSetAttr(PanelAttr);
}
