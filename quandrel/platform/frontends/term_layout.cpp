/*
 * Works out where the non-zero part of a VGA frame goes in a terminal. TermPictureBounds finds the
 * box to show, and TermLayoutPicture picks a scale and centred cells for it in
 * TermLayoutCellPixels's units. TermLayoutRaster and TermLayoutPlace turn that into a pixel
 * position. TermPlaceCells and TermLayoutCut then map any cell rectangle back to VGA columns and
 * rows, so part of the picture can be redrawn from the frame.
 */
#include "platform/frontends/term_layout.h"

#include <algorithm>

#include "platform/console/video.h"

namespace {

// VGA pixels around the drawn ones, so that the picture does not touch the edge.
constexpr int kMargin = 2;

} // namespace

bool TermPictureInCells(TermPictureMode mode) {
    return mode == TermPictureMode::Cells || mode == TermPictureMode::Sextants;
}

// Scans the whole frame. Example: drawn pixels only in x 10..20 give left 8, right 22 and width 15
// after the margin and clamping.
TermPictureBox TermPictureBounds(std::span<const uint8_t> frame) {
    int left = VideoWidth;
    int top = VideoHeight;
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < VideoHeight; ++y) {
        for (int x = 0; x < VideoWidth; ++x) {
            if (frame[static_cast<size_t>(y * VideoWidth + x)] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    // No pixel other than colour 0 left right at -1.
    if (right < 0) {
        return TermPictureBox{0, 0, VideoWidth, VideoHeight};
    }
    left = std::max(0, left - kMargin);
    top = std::max(0, top - kMargin);
    right = std::min(VideoWidth - 1, right + kMargin);
    bottom = std::min(VideoHeight - 1, bottom + kMargin);
    return TermPictureBox{left, top, right - left + 1, bottom - top + 1};
}

TermPictureLayout TermLayoutPicture(const TermPictureTarget& target, const TermPictureBox& box) {
    const TermPictureTarget units = TermLayoutCellPixels(target);
    const int cols = std::max(1, target.cols);
    const int rows = std::max(1, target.rows);
    const int unitWidth = std::max(1, units.cellWidth);
    const int unitHeight = std::max(1, units.cellHeight);
    const int areaWidth = cols * unitWidth;
    const int areaHeight = rows * unitHeight;
    const int boxWidth = std::max(1, box.width);
    const int boxHeight = std::max(1, box.height);
    TermPictureLayout layout;
    // Integer division floors, so scale 0 means even one to one does not fit. Example: 80 x 50
    // cells of 10 x 20 pixels give an 800 x 1000 area, and a 320 x 200 box gets min(2, 5) = 2.
    layout.scale = std::min(areaWidth / boxWidth, areaHeight / boxHeight);
    if (layout.scale >= 1) {
        layout.width = boxWidth * layout.scale;
        layout.height = boxHeight * layout.scale;
    } else if (int64_t{areaWidth} * boxHeight <= int64_t{areaHeight} * boxWidth) {
        layout.width = areaWidth;
        layout.height = std::max(1, boxHeight * areaWidth / boxWidth);
    } else {
        layout.height = areaHeight;
        layout.width = std::max(1, boxWidth * areaHeight / boxHeight);
    }
    // Rounds up to whole cells, capped at the terminal. In the scale-2 example, 640 x 400 pixels
    // take 64 x 20 cells, placed from column 8 and row 15.
    layout.cols = std::min(cols, (layout.width + unitWidth - 1) / unitWidth);
    layout.rows = std::min(rows, (layout.height + unitHeight - 1) / unitHeight);
    layout.col = (cols - layout.cols) / 2;
    layout.row = (rows - layout.rows) / 2;
    return layout;
}

TermPictureTarget TermLayoutCellPixels(const TermPictureTarget& target) {
    TermPictureTarget units = target;
    if (TermPictureInCells(target.mode)) {
        units.cellWidth = 1;
        units.cellHeight = 2;
    }
    return units;
}

TermPictureRaster TermLayoutRaster(const TermPictureTarget& target,
                                   const TermPictureLayout& layout) {
    TermPictureRaster raster;
    // Uses the caller's cell size, which is the halves target in character cells.
    raster.width = std::max(1, layout.cols * target.cellWidth);
    raster.height = std::max(1, layout.rows * target.cellHeight);
    // Any rounding slack from whole cells is split on both sides. Example: width 645 in 65 cells
    // of 10 gives left 2.
    raster.left = (raster.width - layout.width) / 2;
    raster.top = (raster.height - layout.height) / 2;
    return raster;
}

TermPicturePlace TermLayoutPlace(const TermPictureTarget& target, const TermPictureLayout& layout,
                                 const TermPictureBox& box) {
    const TermPictureRaster raster = TermLayoutRaster(target, layout);
    // A scale of 0 is placed as 1.
    return TermPicturePlace{box, std::max(1, layout.scale),
                            layout.col * target.cellWidth + raster.left,
                            layout.row * target.cellHeight + raster.top};
}

TermCellArea TermPlaceCells(const TermPictureTarget& target, const TermPicturePlace& place) {
    const int cellWidth = std::max(1, target.cellWidth);
    const int cellHeight = std::max(1, target.cellHeight);
    TermCellArea cells;
    cells.col = place.x / cellWidth;
    cells.row = place.y / cellHeight;
    // The first cell is rounded down and the end rounded up. Example: x 85, 10 VGA pixels at scale
    // 2 and 10-pixel cells give col 8 and cols 3.
    cells.cols = (place.x + place.box.width * place.scale + cellWidth - 1) / cellWidth - cells.col;
    cells.rows =
        (place.y + place.box.height * place.scale + cellHeight - 1) / cellHeight - cells.row;
    return cells;
}

TermPictureCut TermLayoutCut(const TermPictureTarget& target, const TermPicturePlace& place,
                             const TermCellArea& cells) {
    const TermPictureBox& box = place.box;
    TermPictureCut cut;
    cut.cells = cells;
    // Negative extents give empty vectors.
    cut.vgaColumns.resize(static_cast<size_t>(std::max(0, cells.cols * target.cellWidth)));
    cut.vgaRows.resize(static_cast<size_t>(std::max(0, cells.rows * target.cellHeight)));
    const int x0 = cells.col * target.cellWidth;
    // Each entry maps the absolute terminal pixel, not one relative to the cut, so cuts of any
    // cells line up with the whole picture.
    for (size_t x = 0; x < cut.vgaColumns.size(); ++x) {
        cut.vgaColumns[x] =
            TermLayoutVgaPixel(x0 + static_cast<int>(x), place.x, place.scale, box.left, box.width);
    }
    const int y0 = cells.row * target.cellHeight;
    for (size_t y = 0; y < cut.vgaRows.size(); ++y) {
        cut.vgaRows[y] =
            TermLayoutVgaPixel(y0 + static_cast<int>(y), place.y, place.scale, box.top, box.height);
    }
    return cut;
}
