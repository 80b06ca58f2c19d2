// The editor's reading of WAD directories and entries.

#include "preview/wad_lookup.h"
#include "test_files.h"
#include "wad_builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

// Closes the stream when a File goes out of scope, so each case releases its handle.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The WAD's file goes away with the scratch directory; the open stream stays.
File OpenWad(const std::vector<uint8_t>& bytes) {
    const TempDir scratch;
    WriteFileBytes(scratch / "lookup.wad", bytes);
    return File(std::fopen((scratch / "lookup.wad").c_str(), "rb"));
}

TEST(WadLookup, FirstEntryInDirectoryOrderWhoseNameBeginsWithThePrefix) {
    // TROOA2A8 comes before TROOA1 in the directory, so the prefix TROOA must find the 2-byte
    // entry.
    const File wad = OpenWad(BuildWad({{"PLAYPAL", {1}},
                                       {"TROOA2A8", {2, 2}},
                                       {"TROOA1", {3, 3, 3}},
                                       {"TROOB1", {4}},
                                       {"DSPISTOL", {5}}}));
    struct Case {
        const char* prefix;
        int found;
        const char* name;
        int32_t size;
    };
    // Matching is case-sensitive. A prefix longer than every name, such as DSPISTOLX or PLAYPAL2,
    // finds nothing.
    const Case cases[] = {
        {"TROOA", 1, "TROOA2A8", 2},  {"TROOB", 1, "TROOB1", 1}, {"DSPISTOL", 1, "DSPISTOL", 1},
        {"PLAYPAL", 1, "PLAYPAL", 1}, {"trooa", 0, "", 0},       {"TROOC", 0, "", 0},
        {"DSPISTOLX", 0, "", 0},      {"PLAYPAL2", 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        WadEntry entry;
        EXPECT_EQ(LookupLump(c.prefix, wad.get(), entry), c.found);
        if (c.found) {
            EXPECT_EQ(entry.name, c.name);
            EXPECT_EQ(entry.size, c.size);
        }
    }
}

TEST(WadLookup, BrokenDirectoriesFindNothing) {
    std::vector<uint8_t> tooMany = BuildWad({{"A", {1}}});
    // Bytes 4 to 7 hold the lump count and bytes 8 to 11 the directory offset, low byte first, so
    // each change here alters one field.
    tooMany[4] = 5; // five entries claimed, one there
    std::vector<uint8_t> outside = BuildWad({{"A", {1}}});
    outside[8] = 0xF0; // directory far beyond the file
    std::vector<uint8_t> negative = BuildWad({{"A", {1}}});
    // Setting the high bit of the top byte makes the offset negative when it is read as signed
    // 32-bit.
    negative[11] = 0x80;
    // The last case is a two-byte file, shorter than a header.
    for (const auto& bytes : {tooMany, outside, negative, std::vector<uint8_t>{'I', 'W'}}) {
        const File wad = OpenWad(bytes);
        WadEntry entry;
        EXPECT_EQ(LookupLump("B", wad.get(), entry), 0);
    }
}

TEST(WadLookup, EntryBytesNeverReachPastTheFile) {
    const File wad = OpenWad(BuildWad({{"A", {1, 2, 3, 4}}}));
    WadEntry entry;
    ASSERT_EQ(LookupLump("A", wad.get(), entry), 1);
    EXPECT_EQ(*ReadLumpBytes(wad.get(), entry), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(*ReadLumpBytes(wad.get(), entry, 2), (std::vector<uint8_t>{1, 2}));
    entry.size = 0x7FFFFFFF; // runs into the directory and ends with the file
    // The lump's 4 bytes start at offset 12, and one 16-byte directory entry ends the 32-byte
    // file, so the read gives 20 bytes.
    EXPECT_EQ(ReadLumpBytes(wad.get(), entry)->size(), 4u + 16u);
    entry.offset = 0x7FFFFF00;
    // An offset past the end of the file, or a negative one, still gives a result, and that result
    // is empty.
    EXPECT_TRUE(ReadLumpBytes(wad.get(), entry)->empty());
    entry.offset = -4;
    EXPECT_TRUE(ReadLumpBytes(wad.get(), entry)->empty());
}

} // namespace
