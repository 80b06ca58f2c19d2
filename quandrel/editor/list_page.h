#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "editor/row_kind.h"
#include "screen/editor_state.h"

// What the list screens share: a framed page of 38 rows below two header
// lines, repainted as far as the redraw level asks.

inline constexpr int ListFirstRow = 8; // screen row of page row 0

// The page rows (0..37) a repaint at `level` covers: at Rows the rows next to
// the cursor, including the row it has just left; at Page and Full every row;
// at None none (first > last).
struct PageRows {
    int first;
    int last;
};
PageRows PageRowsToPaint(const ScreenView& view, RedrawLevel level);

// Where a field of a list row stands: its first column and the cells up to
// the next column.
struct ListField {
    int column = 0;
    int room = 0;
};

// One column of a list screen: the record field it shows and stores into, its
// kind, where it stands, and its formats in the two bases.
struct ListColumn {
    int field = -1;
    RowKind kind = RowKind::Number;
    ListField place{};
    const char* hexFormat = "";
    const char* decimalFormat = "";
};

// One list screen: its box, its two header lines, its columns (field number
// n is columns[n - 1]) and how to draw one row.
struct ListLayout {
    int left, top, right, bottom;
    int headerColumn;
    const char* header1; // on row 5
    const char* header2; // on row 6
    std::span<const ListColumn> columns;
    // Draws record `record` on screen row `row`; `current` is true on the
    // cursor's row, whose fields are highlighted.
    void (*drawRow)(int record, int row, bool current);
};

// Draws the current screen's list at the current redraw level: at Full the
// box and headers too. Rows past the end of a short table stay blank. The
// current field of the cursor's row is the screen's focus; on the first
// record the headers above it as well, so that going back to the start
// brings them into a small terminal's view.
void DrawListScreen(const ListLayout& layout);

// How many rows of a list page (from ListFirstRow) the display shows: all
// ListPageRows on a terminal that holds the screen, fewer in a window.
int ListRowsInView();

// What a cell of the screen holds of the list last drawn, for the list's
// view: the record of its row (-1 for a cell off the rows) and the number of
// the field whose cells it is among (0 between fields).
struct ListCell {
    int record = -1;
    int field = 0;
};
ListCell ListCellAt(const ScreenView& view, int column, int row);

// Writes every column of a record's list row as PutValue does: in the colour
// of its field number on the cursor's row, white on blue elsewhere; `text`
// gives a column's text for the record; `changed` (when given) says which
// columns differ from the game's own, shown in ChangedValueAttr off the cursor.
void PutListColumns(std::span<const ListColumn> columns, int record, int row, bool current,
                    std::string (*text)(int record, const ListColumn& column),
                    bool (*changed)(int record, int fieldNumber) = nullptr);

// A column's number in the current base.
std::string ListColumnNumber(const ListColumn& column, int32_t value);

// Chooses a list column's format by the number base.
const char* BaseFormat(const char* hexFormat, const char* decimalFormat);

// Pads a name to `width` columns and cuts it at `room` (the cells free before
// the next column), in the colour NameAttr gives it.
void PutName(int column, int row, std::string_view name, int width, int room);
