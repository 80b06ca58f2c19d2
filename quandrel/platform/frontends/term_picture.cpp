#include "platform/frontends/term_picture.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/console/video.h"
#include "platform/frontends/term_chafa.h"
#include "platform/frontends/term_colour.h"
#include "platform/frontends/term_half_blocks.h"
#include "platform/frontends/term_kitty.h"
#include "platform/frontends/term_picture_changes.h"
#include "platform/frontends/term_sixel.h"

namespace {

// Red, green, blue and an opaque alpha byte per pixel: chafa's kitty path
// reads three-byte rows as if padded to four bytes, four-byte rows as given.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// An image of width x height in the background colour with the box of the
// frame drawn into it from (x0, y0), each VGA pixel scaleX x scaleY pixels.
Image ScaledPicture(std::span<const uint8_t> frame, std::span<const uint8_t> palette,
                    const TermPictureBox& box, int scaleX, int scaleY, int width, int height,
                    int x0, int y0) {
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    Image image{width, height, std::vector<uint8_t>(rowBytes * static_cast<size_t>(height))};
    uint8_t colours[256][4];
    for (size_t c = 0; c < 256; ++c) {
        const uint32_t rgb = TermPaletteRgb(palette, c);
        colours[c][0] = static_cast<uint8_t>(rgb >> 16);
        colours[c][1] = static_cast<uint8_t>(rgb >> 8);
        colours[c][2] = static_cast<uint8_t>(rgb);
        colours[c][3] = 0xFF;
    }
    // The VGA column of each image column, -1 outside the box.
    std::vector<int> column(static_cast<size_t>(width), -1);
    for (int x = std::max(0, x0); x < width && x < x0 + box.width * scaleX; ++x) {
        column[static_cast<size_t>(x)] = box.left + (x - x0) / scaleX;
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* row = &image.rgba[rowBytes * static_cast<size_t>(y)];
        // Rows that show the same VGA row as the one above are copies of it.
        if (y > 0 && y != y0 && (y - y0) % scaleY != 0 && y - y0 < box.height * scaleY) {
            std::memcpy(row, row - rowBytes, rowBytes);
            continue;
        }
        const bool inside = y >= y0 && y - y0 < box.height * scaleY;
        const size_t vgaRow = inside ? static_cast<size_t>(box.top + (y - y0) / scaleY) : 0;
        for (int x = 0; x < width; ++x) {
            const int vx = column[static_cast<size_t>(x)];
            const uint8_t colour =
                inside && vx >= 0 ? frame[vgaRow * VideoWidth + static_cast<size_t>(vx)] : 0;
            std::memcpy(row + static_cast<size_t>(x) * 4, colours[colour], 4);
        }
    }
    return image;
}

ChafaPixelMode PixelModeOf(TermPictureMode mode) {
    switch (mode) {
    case TermPictureMode::Kitty:
        return CHAFA_PIXEL_MODE_KITTY;
    case TermPictureMode::Sixels:
        return CHAFA_PIXEL_MODE_SIXELS;
    case TermPictureMode::Iterm2:
        return CHAFA_PIXEL_MODE_ITERM2;
    default:
        return CHAFA_PIXEL_MODE_SYMBOLS;
    }
}

ChafaCanvasMode CanvasModeOf(TermColourDepth depth) {
    switch (depth) {
    case TermColoursDirect:
        return CHAFA_CANVAS_MODE_TRUECOLOR;
    case TermColours256:
        return CHAFA_CANVAS_MODE_INDEXED_240; // the fixed colours, not the terminal's own 16
    case TermColours16:
        break;
    }
    return CHAFA_CANVAS_MODE_INDEXED_16;
}

// The characters chafa may use for a picture scaled down: the finer symbols show more.
ChafaSymbolTags SymbolsFor(TermPictureMode mode) {
    int tags = CHAFA_SYMBOL_TAG_VHALF | CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID |
               CHAFA_SYMBOL_TAG_HALF | CHAFA_SYMBOL_TAG_QUAD;
    if (mode == TermPictureMode::Sextants) {
        tags |= CHAFA_SYMBOL_TAG_SEXTANT;
    }
    return static_cast<ChafaSymbolTags>(tags);
}

std::string CursorTo(int row, int col) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

// Appends chafa's drawing of the image into the layout's cells to `out`:
// character cells row by row, each placed at its cell; an image at the
// layout's first cell.
void ChafaDraw(const TermChafa& chafa, const Image& image, const TermPictureTarget& target,
               const TermPictureLayout& layout, std::string& out) {
    ChafaCanvasConfig* config = chafa.canvasConfigNew();
    chafa.canvasConfigSetGeometry(config, layout.cols, layout.rows);
    chafa.canvasConfigSetCellGeometry(config, target.cellWidth, target.cellHeight);
    chafa.canvasConfigSetPixelMode(config, PixelModeOf(target.mode));
    chafa.canvasConfigSetCanvasMode(config, CanvasModeOf(target.depth));
    chafa.canvasConfigSetPreprocessingEnabled(config, FALSE);
    chafa.canvasConfigSetDitherMode(config, CHAFA_DITHER_MODE_NONE);
    // Only plain colour sequences: no repeat or skip that some terminals lack.
    chafa.canvasConfigSetOptimizations(config, CHAFA_OPTIMIZATION_REUSE_ATTRIBUTES);
    ChafaSymbolMap* symbols = chafa.symbolMapNew();
    chafa.symbolMapAddByTags(symbols, SymbolsFor(target.mode));
    chafa.canvasConfigSetSymbolMap(config, symbols);
    ChafaCanvas* canvas = chafa.canvasNew(config);
    chafa.canvasDrawAllPixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, image.rgba.data(),
                              image.width, image.height, image.width * 4);
    // The sequences of a modern terminal; which of them are used was chosen above.
    static ChafaTermInfo* const sequences = chafa.termDbGetFallbackInfo(chafa.termDbGetDefault());
    GString* printed = chafa.canvasPrint(canvas, sequences);
    const std::string_view drawn(printed->str, printed->len);
    out.reserve(out.size() + drawn.size() + static_cast<size_t>(layout.rows) * 12 + 16);
    if (TermPictureInCells(target.mode)) {
        size_t start = 0;
        for (int row = 0; row < layout.rows && start <= drawn.size(); ++row) {
            const size_t end = std::min(drawn.find('\n', start), drawn.size());
            out += CursorTo(layout.row + row, layout.col);
            out += drawn.substr(start, end - start);
            start = end + 1;
        }
    } else {
        out += CursorTo(layout.row, layout.col);
        out += drawn;
    }
    chafa.stringFree(printed, TRUE);
    chafa.canvasUnref(canvas);
    chafa.symbolMapUnref(symbols);
    chafa.canvasConfigUnref(config);
}

const char* Lookup(const char* const* environment, std::string_view name) {
    for (; environment != nullptr && *environment != nullptr; ++environment) {
        const std::string_view entry = *environment;
        if (entry.size() > name.size() && entry.substr(0, name.size()) == name &&
            entry[name.size()] == '=') {
            return *environment + name.size() + 1;
        }
    }
    return nullptr;
}

bool StartsWith(const char* text, std::string_view prefix) {
    return text != nullptr && std::string_view(text).substr(0, prefix.size()) == prefix;
}

} // namespace

TermPictureMode TermPictureModeFor(const char* const* environment) {
    struct Forced {
        const char* name;
        TermPictureMode mode;
    };
    constexpr Forced kForced[] = {
        {"kitty", TermPictureMode::Kitty},       {"sixel", TermPictureMode::Sixels},
        {"iterm2", TermPictureMode::Iterm2},     {"cells", TermPictureMode::Cells},
        {"sextants", TermPictureMode::Sextants},
    };
    if (const char* forced = Lookup(environment, "QUANDREL_GRAPHICS")) {
        for (const Forced& entry : kForced) {
            if (std::strcmp(forced, entry.name) == 0) {
                return entry.mode;
            }
        }
    }
    const char* term = Lookup(environment, "TERM");
    const char* tmux = Lookup(environment, "TMUX");
    const char* screen = Lookup(environment, "STY");
    if ((tmux != nullptr && *tmux != '\0') || (screen != nullptr && *screen != '\0') ||
        StartsWith(term, "tmux") || StartsWith(term, "screen")) {
        return TermPictureMode::Cells;
    }
    const TermChafa* chafa = TermChafaLoad();
    if (chafa == nullptr) {
        return TermPictureMode::Cells;
    }
    ChafaTermInfo* info =
        chafa->termDbDetect(chafa->termDbGetDefault(), const_cast<gchar**>(environment));
    TermPictureMode mode = TermPictureMode::Cells;
    if (chafa->termInfoHaveSeq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) {
        mode = TermPictureMode::Kitty;
    } else if (chafa->termInfoHaveSeq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) {
        mode = TermPictureMode::Sixels;
    } else if (chafa->termInfoHaveSeq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE)) {
        mode = TermPictureMode::Iterm2;
    }
    chafa->termInfoUnref(info);
    return mode;
}

namespace {

// Images of changes sent over a picture before it is sent whole again, so
// that a kitty terminal never holds more than a handful of them; sixel
// images are held to the same, for terminals that keep each as an image of
// its own.
constexpr int kMostImages = 16;

bool SameTerminal(const TermPictureTarget& a, const TermPictureTarget& b) {
    return a.mode == b.mode && a.depth == b.depth && a.cols == b.cols && a.rows == b.rows &&
           a.cellWidth == b.cellWidth && a.cellHeight == b.cellHeight;
}

// Where the picture of `box` stands over the last one shown (`known`) in the
// same terminal (`last`, at `lastPlace`): at its scale, each VGA pixel where
// it stood, so that the frames of an animation hold still and only what
// moves is sent; as long as the picture stays within the terminal there.
// Otherwise, and over no known picture, centred at the largest scale
// (`centred`). Targets and places in TermLayoutCellPixels's pixels.
TermPicturePlace PlaceOver(const TermPictureTarget& target, bool known,
                           const TermPictureTarget& last, const TermPicturePlace& lastPlace,
                           const TermPicturePlace& centred) {
    if (!known || !SameTerminal(last, target)) {
        return centred;
    }
    const TermPictureBox& box = centred.box;
    const TermPicturePlace& was = lastPlace;
    TermPicturePlace place{box, was.scale, was.x + (box.left - was.box.left) * was.scale,
                           was.y + (box.top - was.box.top) * was.scale};
    const bool inside = place.x >= 0 && place.y >= 0 &&
                        place.x + box.width * place.scale <= target.cols * target.cellWidth &&
                        place.y + box.height * place.scale <= target.rows * target.cellHeight;
    return inside ? place : centred;
}

// Sends, as one image over what the terminal shows, only the cells where the
// picture at `place` differs from the last one: when the last one is known,
// went to the same terminal in the same palette, not too many images were
// sent over it, and the change is less than most of the picture. False when
// the picture is to be sent whole.
bool DrawChanges(const TermPictureTarget& target, const TermPicturePlace& place,
                 std::span<const uint8_t> frame, std::span<const uint8_t> palette,
                 TermPictureGraphics& shown, std::string& out) {
    if (shown.frame.empty() || !SameTerminal(shown.target, target) ||
        !std::equal(palette.begin(), palette.end(), shown.palette.begin(), shown.palette.end())) {
        return false;
    }
    const TermCellArea changed =
        TermPictureChangedCells(target, shown.place, shown.frame, place, frame);
    if (changed.cols > 0 && changed.rows > 0) {
        const TermCellArea picture = TermPlaceCells(target, place);
        if (shown.images > kMostImages ||
            changed.cols * changed.rows * 2 > picture.cols * picture.rows) {
            return false;
        }
        const TermPictureCut cut = TermLayoutCut(target, place, changed);
        ++shown.images;
        if (target.mode == TermPictureMode::Kitty) {
            TermKittyDraw(cut, shown.images, frame, palette, out);
        } else {
            TermSixelDraw(cut, frame, palette, out);
        }
    }
    shown.place = place;
    shown.frame.assign(frame.begin(), frame.end());
    return true;
}

} // namespace

std::string TermRenderPicture(const TermPictureTarget& target, std::span<const uint8_t> frame,
                              std::span<const uint8_t> palette, TermPictureShown& shown) {
    const TermPictureBox box = TermPictureBounds(frame);
    const TermPictureLayout layout = TermLayoutPicture(target, box);
    const int s = layout.scale;
    std::string out;
    if (s > 0 && TermPictureInCells(target.mode)) {
        const TermPictureTarget halves = TermLayoutCellPixels(target);
        const TermPicturePlace place = PlaceOver(halves, !shown.cells.empty(), shown.target,
                                                 shown.place, TermLayoutPlace(halves, layout, box));
        TermHalfBlocksDraw(target, place, frame, palette, shown, out);
        out += "\x1b[0m";
        return out;
    }
    const bool graphics =
        s > 0 && (target.mode == TermPictureMode::Kitty || target.mode == TermPictureMode::Sixels);
    const TermPictureGraphics& last = shown.graphics;
    const TermPicturePlace place = PlaceOver(target, !last.frame.empty(), last.target, last.place,
                                             TermLayoutPlace(target, layout, box));
    if (graphics && DrawChanges(target, place, frame, palette, shown.graphics, out)) {
        return out;
    }
    // The rest is drawn whole on a cleared screen, without the images of
    // the last picture.
    shown.cells.clear();
    shown.graphics = TermPictureGraphics{};
    out = TermClearPictureGraphics(target.mode) + "\x1b[0m\x1b[" +
          TermColourParameters(TermColourCode(TermPaletteRgb(palette, 0), target.depth),
                               target.depth, TermLayer::Background) +
          "m\x1b[2J";
    if (graphics) {
        const TermPictureCut cut = TermLayoutCut(target, place, TermPlaceCells(target, place));
        if (target.mode == TermPictureMode::Kitty) {
            TermKittyDraw(cut, 1, frame, palette, out);
        } else {
            TermSixelDraw(cut, frame, palette, out);
        }
        shown.graphics = TermPictureGraphics{
            target, place, {frame.begin(), frame.end()}, {palette.begin(), palette.end()}, 1};
    } else if (const TermChafa* chafa = TermChafaLoad()) {
        Image image;
        if (s == 0) {
            image = ScaledPicture(frame, palette, box, 1, 1, box.width, box.height, 0, 0);
        } else {
            const TermPictureRaster raster = TermLayoutRaster(target, layout);
            image = ScaledPicture(frame, palette, box, s, s, raster.width, raster.height,
                                  raster.left, raster.top);
        }
        ChafaDraw(*chafa, image, target, layout, out);
    }
    out += "\x1b[0m";
    return out;
}

std::string TermClearPictureGraphics(TermPictureMode mode) {
    // Deletes every image placed on the screen and frees its data.
    return mode == TermPictureMode::Kitty ? "\x1b_Ga=d,d=A\x1b\\" : "";
}
