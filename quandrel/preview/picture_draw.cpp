#include "preview/picture_draw.h"

#include "screen/screen.h"
#include "tables/le_bytes.h"

namespace {

constexpr size_t PictureHeaderBytes = 8;
constexpr uint8_t ColumnEnd = 0xFF;
constexpr int ScreenMiddleX = 160;
constexpr int ScreenMiddleY = 100;
constexpr int16_t TopOffsetUnset = 80;

// Draws the posts of one column starting at `at`, up to its terminator or the
// end of the lump, whichever comes first.
void DrawColumn(std::span<const uint8_t> lump, size_t at, int x, int y0) {
    while (at + 1 < lump.size() && lump[at] != ColumnEnd) {
        const int rowStart = lump[at];
        const size_t length = lump[at + 1];
        const size_t pixels = at + 3; // after row, length and an unused byte
        for (size_t k = 0; k < length && pixels + k < lump.size(); ++k) {
            PutPixel(x, y0 + rowStart + static_cast<int>(k), lump[pixels + k]);
        }
        at = pixels + length + 1; // and an unused byte after the pixels
    }
}

} // namespace

void DrawPictureBytes(std::span<const uint8_t> lump) {
    if (lump.size() < PictureHeaderBytes) {
        return;
    }
    const int16_t width = ReadLe16(lump, 0);
    int16_t left = ReadLe16(lump, 4);
    int16_t top = ReadLe16(lump, 6);
    if (left < 0) {
        left = static_cast<int16_t>(width / 2);
    }
    if (top < 0) {
        top = TopOffsetUnset;
    }
    const int x0 = ScreenMiddleX - left;
    const int y0 = ScreenMiddleY - top / 2;
    for (int c = 0; c < width; ++c) {
        const size_t entryAt = PictureHeaderBytes + 4 * static_cast<size_t>(c);
        if (entryAt + 4 > lump.size()) {
            break; // the column table itself runs out of the lump
        }
        const int32_t columnAt = ReadLe32(lump, entryAt);
        if (columnAt >= 0 && static_cast<size_t>(columnAt) < lump.size()) {
            DrawColumn(lump, static_cast<size_t>(columnAt), x0 + c, y0);
        }
    }
}

int DrawPicture(const WadEntry& entry, std::FILE* wad) {
    const std::optional<std::vector<uint8_t>> lump = ReadLumpBytes(wad, entry);
    if (!lump) {
        return -1;
    }
    DrawPictureBytes(*lump);
    return 0;
}
