#include "platform/frontends/term_picture_changes.h"

#include <algorithm>
#include <vector>

#include "platform/console/video.h"

namespace {

// Terminal pixels in a row (or a column) that show one VGA column (or row)
// of each picture, -1 where a picture has none: within a run the two
// pictures differ everywhere or nowhere along it.
struct Run {
    int from = 0;
    int to = 0; // one past the last
    int oldPixel = -1;
    int newPixel = -1;
};

// One picture's placing along one direction of the terminal's pixels.
struct Axis {
    int origin = 0;
    int scale = 1;
    int first = 0;
    int size = 0;
    int Pixel(int at) const { return TermLayoutVgaPixel(at, origin, scale, first, size); }
    int End() const { return origin + size * scale; }
};

// The runs over the pixels that either picture covers.
std::vector<Run> RunsOf(const Axis& before, const Axis& after) {
    std::vector<Run> runs;
    const int from = std::min(before.origin, after.origin);
    const int to = std::max(before.End(), after.End());
    for (int at = from; at < to; ++at) {
        const int oldPixel = before.Pixel(at);
        const int newPixel = after.Pixel(at);
        if (runs.empty() || runs.back().oldPixel != oldPixel || runs.back().newPixel != newPixel) {
            runs.push_back(Run{at, at, oldPixel, newPixel});
        }
        runs.back().to = at + 1;
    }
    return runs;
}

uint8_t ColourAt(std::span<const uint8_t> frame, int row, int column) {
    return row < 0 || column < 0
               ? 0
               : frame[static_cast<size_t>(row) * VideoWidth + static_cast<size_t>(column)];
}

} // namespace

TermCellArea TermPictureChangedCells(const TermPictureTarget& target,
                                     const TermPicturePlace& oldPlace,
                                     std::span<const uint8_t> oldFrame,
                                     const TermPicturePlace& place,
                                     std::span<const uint8_t> frame) {
    const TermPictureBox& oldBox = oldPlace.box;
    const TermPictureBox& box = place.box;
    const std::vector<Run> columns =
        RunsOf(Axis{oldPlace.x, oldPlace.scale, oldBox.left, oldBox.width},
               Axis{place.x, place.scale, box.left, box.width});
    const std::vector<Run> rows =
        RunsOf(Axis{oldPlace.y, oldPlace.scale, oldBox.top, oldBox.height},
               Axis{place.y, place.scale, box.top, box.height});
    auto differs = [&](const Run& row, const Run& column) {
        return ColourAt(oldFrame, row.oldPixel, column.oldPixel) !=
               ColourAt(frame, row.newPixel, column.newPixel);
    };
    int left = -1;
    int right = -1;
    int top = -1;
    int bottom = -1;
    for (const Run& row : rows) {
        // The row's first and last runs that differ, if any does.
        auto first = columns.begin();
        while (first != columns.end() && !differs(row, *first)) {
            ++first;
        }
        if (first == columns.end()) {
            continue;
        }
        auto last = columns.end() - 1;
        while (last != first && !differs(row, *last)) {
            --last;
        }
        left = left < 0 ? first->from : std::min(left, first->from);
        right = std::max(right, last->to);
        top = top < 0 ? row.from : top;
        bottom = row.to;
    }
    if (top < 0) {
        return TermCellArea{};
    }
    const int cellWidth = std::max(1, target.cellWidth);
    const int cellHeight = std::max(1, target.cellHeight);
    TermCellArea cells;
    cells.col = left / cellWidth;
    cells.row = top / cellHeight;
    cells.cols = (right + cellWidth - 1) / cellWidth - cells.col;
    cells.rows = (bottom + cellHeight - 1) / cellHeight - cells.row;
    return cells;
}
