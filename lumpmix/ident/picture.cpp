/*
 * Reads the 8-byte header of four 16-bit values (width, height, left and top offsets) and rejects
 * any value outside fixed bounds. It then reads one 32-bit column offset per column and returns
 * KindGraphic only when no offset exceeds the entry's size.
 */
#include "ident/picture.h"

#include "base/byte_order.h"
#include "base/memory.h"
#include "wad/wad_file.h"

namespace {

constexpr std::int16_t MaxWidth = 320;
constexpr std::int16_t MaxHeight = 200;
constexpr std::int16_t MaxOffset = 4000;

} // namespace

EntryKind LooksLikePicture(WadFile& wad, const WadEntry& entry) {
    if (entry.size < 8) {
        return KindLump;
    }
    WadSeek(wad, entry.start);
    const std::int16_t width = WadReadInt16(wad);
    const std::int16_t height = WadReadInt16(wad);
    const std::int16_t left = WadReadInt16(wad);
    const std::int16_t top = WadReadInt16(wad);
    if (width < 1 || width > MaxWidth || height < 1 || height > MaxHeight || left < -MaxOffset ||
        left > MaxOffset || top < -MaxOffset || top > MaxOffset) {
        return KindLump;
    }
    // Requires the header plus five bytes per column: a width of 320 needs at least 1608 bytes, so
    // short entries fail before any offsets are read.
    if (8 + 5 * width > entry.size) {
        return KindLump;
    }
    auto* columns = static_cast<unsigned char*>(MemAlloc(4 * width));
    WadReadBytes(wad, columns, 4 * width);
    EntryKind kind = KindGraphic;
    for (std::int32_t x = 0; x < width; ++x) {
        if (PeekInt32(columns + 4 * x) > entry.size) {
            kind = KindLump;
            break;
        }
    }
    MemRelease(columns);
    return kind;
}
