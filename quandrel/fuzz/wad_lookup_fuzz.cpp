// The editor's reading of a fuzzed WAD: an entry found by name prefix and its
// bytes. The first two bytes give a prefix length (0..8) and a limit; the
// prefix is taken from the first entry name of the directory when there is
// one. A found entry begins with the prefix, its bytes never reach past the
// file or the limit, and nothing is found for an empty prefix.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "fuzz_support.h"
#include "preview/wad_lookup.h"
#include "tables/le_bytes.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const std::size_t prefixLength = data[0] % 9;
    const std::size_t limit = std::size_t{data[1]} * 64;
    const std::span<const std::uint8_t> wadBytes(data + 2, size - 2);
    // A prefix the WAD may hold: the start of its first directory entry's name.
    std::string prefix = "PLAYPAL";
    if (wadBytes.size() >= 12) {
        const std::int64_t directory = static_cast<std::uint32_t>(ReadLe32(wadBytes, 8));
        if (directory + 16 <= static_cast<std::int64_t>(wadBytes.size())) {
            const char* name = reinterpret_cast<const char*>(wadBytes.data() + directory + 8);
            prefix.assign(name, strnlen(name, 8));
        }
    }
    prefix.resize(std::min(prefix.size(), prefixLength));

    std::FILE* wad = FuzzStream(wadBytes.data(), wadBytes.size());
    FUZZ_CHECK(wad != nullptr);
    WadEntry entry;
    const int found = LookupLump(prefix, wad, entry);
    if (prefix.empty()) {
        FUZZ_CHECK(found == 0);
    }
    if (found == 1) {
        FUZZ_CHECK(entry.name.size() <= 8 && entry.name.starts_with(prefix));
        const std::optional<std::vector<std::uint8_t>> bytes = ReadLumpBytes(wad, entry, limit);
        FUZZ_CHECK(bytes.has_value());
        FUZZ_CHECK(bytes->size() <= limit);
        if (!bytes->empty()) {
            FUZZ_CHECK(entry.offset >= 0 && entry.size > 0);
            const auto start = static_cast<std::size_t>(entry.offset);
            FUZZ_CHECK(start + bytes->size() <= wadBytes.size());
            FUZZ_CHECK(bytes->size() <= static_cast<std::size_t>(entry.size));
            FUZZ_CHECK(std::equal(bytes->begin(), bytes->end(),
                                  wadBytes.begin() + static_cast<std::ptrdiff_t>(start)));
        }
    }
    std::fclose(wad);
    return 0;
}
