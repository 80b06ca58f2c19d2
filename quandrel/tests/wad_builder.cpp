/*
 * Builds WAD images in memory for tests. BuildWad writes a 12-byte header (magic, lump count,
 * directory offset), then each lump's data in order, then one 16-byte directory entry per lump.
 * SoundLump builds a lump body. Both use the little-endian writers.
 */
#include "wad_builder.h"

void PutLe16(std::vector<uint8_t>& out, int value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutLe32(std::vector<uint8_t>& out, int64_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

std::vector<uint8_t> BuildWad(const std::vector<WadLump>& lumps) {
    std::vector<uint8_t> wad = {'I', 'W', 'A', 'D'};
    size_t dataSize = 0;
    for (const WadLump& lump : lumps) {
        dataSize += lump.data.size();
    }
    PutLe32(wad, static_cast<int64_t>(lumps.size()));
    // The directory follows the header and all the data. For example, lumps of 1 and 3 bytes put
    // it at 12 + 4 = 16.
    PutLe32(wad, static_cast<int64_t>(12 + dataSize));
    std::vector<uint8_t> directory;
    for (const WadLump& lump : lumps) {
        // The offset is read before this lump's data is appended, so it points at the lump's first
        // byte.
        PutLe32(directory, static_cast<int64_t>(wad.size()));
        PutLe32(directory, static_cast<int64_t>(lump.data.size()));
        for (size_t i = 0; i < 8; ++i) {
            // Names longer than 8 characters are cut off, and shorter ones are padded with zero
            // bytes.
            directory.push_back(i < lump.name.size() ? static_cast<uint8_t>(lump.name[i]) : 0);
        }
        wad.insert(wad.end(), lump.data.begin(), lump.data.end());
    }
    wad.insert(wad.end(), directory.begin(), directory.end());
    return wad;
}

std::vector<uint8_t> SoundLump(int rate, uint32_t count, const std::vector<uint8_t>& samples) {
    std::vector<uint8_t> lump;
    PutLe16(lump, 3);
    PutLe16(lump, rate);
    PutLe32(lump, count);
    lump.insert(lump.end(), samples.begin(), samples.end());
    return lump;
}

std::filesystem::path FreedoomWad() {
    return std::filesystem::path(FREEDOOM_DIR) / "freedoom2.wad";
}
