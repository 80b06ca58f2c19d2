/*
 * Looks up rows in the thing editor's row table. A row number outside the table falls back to row
 * 1's entry, and a column's rows are found as one contiguous run.
 */
#include "editor/thing_rows.h"

#include "tables/version_profile.h"

const ThingRow& ThingRowAt(int row) {
    return row >= 1 && row <= ThingLastRow ? ThingRows[static_cast<size_t>(row - 1)] : ThingRows[0];
}

int ThingRowField(int row) {
    return row >= 1 && row <= ThingFieldRows ? ThingRowAt(row).field : -1;
}

bool ThingRowShown(const ThingRow& row) {
    return row.field != ThingField::respawnFrame || CurrentProfileIndex() != 0;
}

// Skips to the column's first entry, then to the first entry past it. A column with no rows yields
// an empty span.
std::span<const ThingRow> ThingColumnRows(int column) {
    size_t first = 0;
    while (first < ThingRows.size() && ThingRows[first].column != column) {
        ++first;
    }
    size_t end = first;
    while (end < ThingRows.size() && ThingRows[end].column == column) {
        ++end;
    }
    return std::span<const ThingRow>(ThingRows).subspan(first, end - first);
}

int ThingColumnOfRow(int row) {
    return row >= 1 && row <= ThingLastRow ? ThingRowAt(row).column : 0;
}
