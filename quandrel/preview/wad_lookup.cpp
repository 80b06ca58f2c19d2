/*
 * Reads the WAD header, walks its directory for a name prefix and reads an entry's bytes, bounded
 * by the entry size, the file's length and the caller's limit; LookupLump fills the WadEntry that
 * ReadLumpBytes then reads.
 */
#include "preview/wad_lookup.h"

#include "tables/le_bytes.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr size_t DirEntryBytes = 16;
constexpr size_t NameBytes = 8;

bool ReadAt(std::FILE* wad, long offset, std::span<uint8_t> bytes) {
    return std::fseek(wad, offset, SEEK_SET) == 0 &&
           std::fread(bytes.data(), 1, bytes.size(), wad) == bytes.size();
}

} // namespace

int LookupLump(std::string_view prefix, std::FILE* wad, WadEntry& entry) {
    std::array<uint8_t, 8> header{};
    // The lump count and directory offset follow the four identification bytes at the start of the
    // file.
    if (prefix.empty() || !ReadAt(wad, 4, header)) {
        return 0;
    }
    const int32_t count = ReadLe32(header, 0);
    const int32_t directory = ReadLe32(header, 4);
    if (directory < 0 || std::fseek(wad, directory, SEEK_SET) != 0) {
        return 0;
    }
    std::array<uint8_t, DirEntryBytes> raw{};
    // A negative count runs no iterations and finds nothing; a directory cut short stops at the
    // failed read.
    for (int32_t i = 0; i < count; ++i) {
        if (std::fread(raw.data(), 1, raw.size(), wad) != raw.size()) {
            return 0;
        }
        // A name of 8 characters has no terminating zero in the file.
        const char* nameBytes = reinterpret_cast<const char*>(raw.data() + 8);
        const std::string name(nameBytes, strnlen(nameBytes, NameBytes));
        if (name.starts_with(prefix)) {
            entry.offset = ReadLe32(raw, 0);
            entry.size = ReadLe32(raw, 4);
            entry.name = name;
            return 1;
        }
    }
    return 0;
}

std::optional<std::vector<uint8_t>> ReadLumpBytes(std::FILE* wad, const WadEntry& entry,
                                                  size_t limit) {
    // An entry outside the file gives an empty vector, not nullopt, which is kept for a failed
    // allocation.
    if (entry.offset < 0 || entry.size <= 0 || std::fseek(wad, 0, SEEK_END) != 0) {
        return std::vector<uint8_t>{};
    }
    const long fileSize = std::ftell(wad);
    if (fileSize < entry.offset || std::fseek(wad, entry.offset, SEEK_SET) != 0) {
        return std::vector<uint8_t>{};
    }
    // Sizes in a directory are not to be trusted beyond the end of the file.
    const size_t inFile = static_cast<size_t>(fileSize - entry.offset);
    std::vector<uint8_t> bytes;
    try {
        // Example: size 1000 with 600 bytes left in the file and a limit of 8 gives 8 bytes.
        bytes.resize(std::min({static_cast<size_t>(entry.size), inFile, limit}));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    // A short read shrinks the result to what was actually read.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), wad));
    return bytes;
}

std::string WadOpenFailure(const std::string& wadPath) {
    if (wadPath.empty()) {
        return "No Doom wad file was found!";
    }
    // With errno still 0 the message falls back to the text for a missing file.
    return "Cannot open " + wadPath + ": " + std::strerror(errno != 0 ? errno : ENOENT) + "!";
}
