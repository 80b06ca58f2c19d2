/*
 * Tests the WAD reader and writer against WAD bytes built in memory, checking what is kept in the
 * WadFile fields (directory, dirOffset, maxPos, writePos, mode, map) as well as what reaches the
 * disk. Reads are checked both through a file map and through system calls by a parameterised
 * suite. Every fatal path is run inside RunInChild so that the exit code and standard error can be
 * compared: plain errors end with 251 and a framed "Error:" line, misuse ends with 246 and a
 * "Bug:" line naming a short tag. TearDown restores the run state and mapping so that each test
 * starts from the same defaults.
 */
#include "base/memory.h"
#include "base/messages.h"
#include "shell/shell.h"
#include "testing/temp_dir.h"
#include "tests/run_program.h"
#include "tests/wad_builder.h"
#include "wad/wad_file.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

// Builds the standard error text of a failing run, with the surrounding newlines the message code
// prints around it.
std::string Framed(const std::string& text) {
    return "\nError: *** " + text + " ***\n";
}
// Builds the text of an internal misuse: the tag names the check that failed, followed by a fixed
// request line.
std::string Bug(const std::string& tag) {
    return "\nBug: *** " + tag + " ***\nPlease report that bug.\n";
}

class WadFileTest : public ::testing::Test {
  protected:
    void SetUp() override { SetVerbosity(0); }
    // Undoes whatever a test changed globally, including a WadMapUse(false) set by a WadReadTest
    // instance, so the next test reads through a map again.
    void TearDown() override {
        ResetRun();
        WadMapUse(true);
    }
    TempDir dir;
};

// A WAD open for reading only is read through a map when it can be, and
// through system calls otherwise: both read and refuse alike. The parameter
// tells whether files are mapped.
class WadReadTest : public WadFileTest, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        WadFileTest::SetUp();
        // The choice must be made before any WadOpenRead in the test body, which is why it is set
        // here rather than in each test.
        WadMapUse(GetParam());
    }
};

INSTANTIATE_TEST_SUITE_P(ReadPaths, WadReadTest, ::testing::Values(true, false),
                         [](const auto& test) { return test.param ? "Mapped" : "NotMapped"; });

TEST_F(WadFileTest, ReadsTheDirectoryWithNormalisedNames) {
    TestWad wad;
    // The names cover lower case, bytes outside printable ASCII, and a name that only differs in
    // case from another entry.
    wad.entries = {Filled("e1m1", 0), Filled("things", 20), Filled("x\x7Fy\xE9", 9),
                   Filled("THINGS", 4)};
    wad.tail = Bytes(100, 0); // bytes after the referenced data are free
    const std::string path = dir.Write("a.wad", BuildWadBytes(wad));
    WadFile file;
    WadOpenRead(file, path.c_str());
    ASSERT_EQ(file.entryCount, 4);
    EXPECT_EQ(file.mode, WadModeRead);
    // Names are upper-cased and zero-padded to 8 bytes when the directory is read.
    EXPECT_EQ(std::string(file.dir[0].name, 8), std::string("E1M1\0\0\0\0", 8));
    // The bytes 0x7F and 0xE9 are each replaced by '*'.
    EXPECT_EQ(std::string(file.dir[2].name, 8), std::string("X*Y*\0\0\0\0", 8));
    // Entry 0 holds no data, so entry 1's data starts right after the 12-byte header.
    EXPECT_EQ(file.dir[1].start, 12);
    EXPECT_EQ(file.dir[1].size, 20);
    // The name passed to WadFindEntry is compared as given, not upper-cased, so "things" matches
    // nothing even though the WAD holds THINGS.
    EXPECT_EQ(WadFindEntry(file, "things"), -1);
    // Lookup returns the first match: index 1 rather than index 3, which holds the same normalised
    // name.
    EXPECT_EQ(WadFindEntry(file, "THINGS"), 1);
    EXPECT_EQ(WadFindEntry(file, "X*Y*"), 2);
    EXPECT_EQ(WadFindEntry(file, "MISSING"), -1);
    // 12 header bytes, 0 + 20 + 9 + 4 = 33 data bytes, then 4 directory entries of 16 bytes: 109.
    // The 100 tail bytes beyond this count as free, so they do not raise maxPos.
    const std::int32_t dirEnd = 12 + 33 + 4 * 16;
    // The directory follows the data: 12 + 33.
    EXPECT_EQ(file.dirOffset, 45);
    EXPECT_EQ(file.maxPos, dirEnd);
    EXPECT_EQ(file.writePos, dirEnd);
    WadClose(file);
    // Closing clears the mode, so the same WadFile can be opened again.
    EXPECT_EQ(file.mode, 0);
}

TEST_F(WadFileTest, FurthestEntryBeyondTheDirectoryRaisesMaxPos) {
    TestWad wad;
    // The directory lies at 12 + 8 = 20 and ends at 36, well before this entry's data.
    wad.entries = {Filled("A", 8)};
    wad.entries[0].start = 1000;
    wad.entries[0].size = 24;
    wad.tail = Bytes(1100, 0);
    const std::string path = dir.Write("a.wad", BuildWadBytes(wad));
    WadFile file;
    WadOpenRead(file, path.c_str());
    // maxPos is the furthest end of any entry or of the directory: 1000 + 24 = 1024.
    EXPECT_EQ(file.maxPos, 1024);
    EXPECT_EQ(file.writePos, 1024);
    // Seeking to exactly maxPos is allowed; one byte past it is a bug ("WadSk>" in the wrong-mode
    // test).
    WadSeek(file, 1024);
    WadClose(file);
}

TEST_F(WadFileTest, OpeningReportsTheEntryCountAtLevelTwo) {
    TestWad wad;
    wad.entries = {Filled("A", 8), Filled("B", 8)};
    const std::string path = dir.Write("a.wad", BuildWadBytes(wad));
    // Run in a child so that the raised verbosity and the printed lines stay out of this process.
    const ChildResult ended = RunInChild([&] {
        SetVerbosity(2);
        WadFile file;
        WadOpenRead(file, path.c_str());
        WadClose(file);
        // Opening to modify prints its own line and then reads the WAD again, which adds a second
        // "Reading" line.
        WadOpenModify(file, path.c_str());
        WadClose(file);
    });
    EXPECT_EQ(ended.exitCode, 0);
    EXPECT_EQ(ended.out, "Reading WAD " + path + ":\t(2 entries)\nModifying WAD " + path +
                             "\nReading WAD " + path + ":\t(2 entries)\n");
}

TEST_P(WadReadTest, RefusesBadHeadersAndDirectoryReferences) {
    struct Case {
        std::string identification;
        // An empty optional leaves the field the builder would write; a value overrides it in the
        // header.
        std::optional<std::int32_t> count;
        std::optional<std::int32_t> dirOffset;
        std::string message; // %s stands for the path
    };
    // Lower-case "iwad" and "JUNK" draw the first header message, while "IWad" and "PWAX" draw the
    // "header2" message.
    const Case cases[] = {
        {"iwad", {}, {}, "WAD %s has a bad header"},
        {"IWad", {}, {}, "WAD %s has a bad header2"},
        {"PWAX", {}, {}, "WAD %s has a bad header2"},
        {"JUNK", {}, {}, "WAD %s has a bad header"},
        {"PWAD", 0, {}, "WAD %s is empty"},
        {"PWAD", -3, {}, "WAD %s is empty"},
        {"PWAD", 8192, {}, "WAD has too many entries"},
        {"PWAD", 0x7FFFFFFF, {}, "WAD has too many entries"},
        {"PWAD", {}, -1, "WAD dir references are incorrect"},
        {"PWAD", {}, 0x7FFFFFF0, "WAD dir references are incorrect"}, // ends at 2 GiB
        {"PWAD", {}, 0x7FFFFFFF, "WAD dir references are incorrect"},
        {"PWAD", 2, {}, "Can't read WAD %s: it ends too soon"}, // directory shorter than the count
        {"PWAD", {}, 0x1000, "Can't read WAD %s: it ends too soon"},     // directory past the end
        {"PWAD", {}, 0x7FFFFFEF, "Can't read WAD %s: it ends too soon"}, // ends just below 2 GiB
        {"IW", {}, {}, "Can't read WAD %s: it ends too soon"},           // truncated header
        {"", {}, {}, "Can't read WAD %s: it ends too soon"},             // empty: never mapped
    };
    for (const Case& c : cases) {
        TestWad wad;
        wad.identification = c.identification;
        wad.entries = {Filled("A", 8)};
        wad.headerCount = c.count;
        wad.headerDirOffset = c.dirOffset;
        Bytes bytes = BuildWadBytes(wad);
        // Identifications shorter than 4 bytes cut the whole file to that length, so the header
        // itself is incomplete.
        if (c.identification.size() < 4) {
            bytes.resize(c.identification.size());
        }
        const std::string path = dir.Write("bad.wad", bytes);
        const ChildResult ended = RunInChild([&] {
            WadFile file;
            WadOpenRead(file, path.c_str());
        });
        std::string message = c.message;
        // Puts the actual temporary path where the case's message has %s.
        if (auto at = message.find("%s"); at != std::string::npos) {
            message.replace(at, 2, path);
        }
        EXPECT_EQ(ended.exitCode, 251) << c.identification << " " << message;
        EXPECT_EQ(ended.err, Framed(message)) << c.identification;
    }
    // A path that does not exist fails at open, with the system's error text after the colon.
    const ChildResult missing = RunInChild([&] {
        WadFile file;
        WadOpenRead(file, (dir.Path() / "none.wad").c_str());
    });
    EXPECT_EQ(missing.err, Framed("Can't open WAD " + (dir.Path() / "none.wad").string() +
                                  " for reading: No such file or directory"));
}

TEST_F(WadFileTest, AcceptsTheLimitsOfCountAndDirectoryOffset) {
    TestWad big;
    // Marker entries carry no data, so 8191 of them only make a directory of 8191 * 16 bytes, one
    // below the count refused above.
    for (int i = 0; i < 8191; ++i) {
        big.entries.push_back(Marker("M" + std::to_string(i)));
    }
    const std::string bigPath = dir.Write("big.wad", BuildWadBytes(big));
    WadFile file;
    WadOpenRead(file, bigPath.c_str());
    EXPECT_EQ(file.entryCount, 8191);
    EXPECT_EQ(WadFindEntry(file, "M8190"), 8190);
    WadClose(file);

    // Sparse files whose directory lies far out, up to the highest offset
    // allowed: a directory that ends at the last byte below 2 GiB, where a
    // WAD this tool writes may put it.
    for (const std::int32_t offset : {0x10000000, 0x10000010, 0x7FFFFFEF}) {
        TestWad far;
        far.entries = {Marker("FAR")};
        Bytes bytes = BuildWadBytes(far);
        // Keeps the single 16-byte directory entry, which BuildWadBytes puts at the end.
        const Bytes entry(bytes.end() - 16, bytes.end());
        // Bytes 8..11 of the header hold the directory offset.
        PutInt32(bytes, 8, offset);
        // Only the header is kept; the sparse resize below fills the gap with zeros up to the new
        // offset.
        bytes.resize(12);
        const std::string farPath = dir.Write("far.wad", bytes);
        std::filesystem::resize_file(farPath, static_cast<std::uintmax_t>(offset));
        {
            std::ofstream out(farPath, std::ios::binary | std::ios::app);
            // The entry appended here lands exactly at the offset, so the directory runs from
            // offset to offset + 16; for 0x7FFFFFEF that ends at 0x7FFFFFFF.
            out.write(reinterpret_cast<const char*>(entry.data()), 16);
        }
        WadOpenRead(file, farPath.c_str());
        EXPECT_EQ(file.dirOffset, offset);
        EXPECT_EQ(WadFindEntry(file, "FAR"), 0);
        WadClose(file);
    }
}

TEST_P(WadReadTest, EntriesOutsideTheFileAreRefusedWhenItIsOpened) {
    struct Case {
        const char* what;
        std::optional<std::int32_t> start;
        std::optional<std::int32_t> size;
    };
    const Case cases[] = {
        {"start and size overflowing", 0x7FFFFFF0, 0x7FFFFFF0},
        {"negative size", {}, -16},
        {"start past the end", 5000, {}},
        {"negative start", -100, {}},
        {"data past the end", {}, 41},
        {"marker past the end", 5000, 0},
    };
    for (const Case& c : cases) {
        TestWad wad;
        wad.entries = {Filled("GOOD", 8), Filled("BAD", 8)};
        // Unset optionals keep the start and size the builder computed from the entry's data.
        wad.entries[1].start = c.start;
        wad.entries[1].size = c.size;
        const std::string path = dir.Write("h.wad", BuildWadBytes(wad));
        const ChildResult ended = RunInChild([&] {
            WadFile file;
            WadOpenRead(file, path.c_str());
        });
        EXPECT_EQ(ended.exitCode, 251) << c.what;
        EXPECT_EQ(ended.err, Framed("WAD " + path + ": entry BAD lies outside the file")) << c.what;
    }
    // Data that ends exactly at the end of the file, and a marker there, are inside.
    TestWad edge;
    edge.entries = {Filled("A", 8), Marker("M")};
    Bytes bytes = BuildWadBytes(edge);
    // The second directory entry starts 16 bytes after the directory offset, and its first 4 bytes
    // are the start: the marker is moved to start exactly at the end of the file.
    PutInt32(bytes, GetInt32(bytes, 8) + 16, static_cast<std::int32_t>(bytes.size()));
    const std::string path = dir.Write("edge.wad", bytes);
    WadFile file;
    WadOpenRead(file, path.c_str());
    // A marker at the end raises maxPos to the file size and is not refused.
    EXPECT_EQ(file.maxPos, static_cast<std::int32_t>(bytes.size()));
    WadClose(file);
}

TEST_P(WadReadTest, ReadsEntriesWhole) {
    // More than 65536 bytes, so a read has to cover more than that in one entry; i % 251 makes the
    // pattern differ from a 256-byte cycle.
    Bytes data(70000);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i % 251);
    }
    TestWad wad;
    wad.entries = {Marker("S_START"), WithData("BIG", data)};
    const std::string path = dir.Write("a.wad", BuildWadBytes(wad));
    WadFile file;
    WadOpenRead(file, path.c_str());
    // A map is present only when mapping is enabled by the parameter.
    EXPECT_EQ(file.map.bytes != nullptr, GetParam());
    MemBlock<std::uint8_t> read = WadReadEntry(file, 1);
    std::int32_t size = read.count;
    const std::uint8_t* block = read.data.get();
    ASSERT_EQ(size, 70000);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), block));
    // The S_START marker holds no data, so its read block has a count of 0.
    read = WadReadEntry(file, 0);
    size = read.count;
    EXPECT_EQ(size, 0);
    // BIG's data starts at 12 because the marker before it has none.
    WadSeek(file, 12);
    // Integers are read little-endian, as GetInt16 and GetInt32 read them from the raw bytes.
    EXPECT_EQ(WadReadInt16(file), GetInt16(data, 0));
    EXPECT_EQ(WadReadInt32(file), GetInt32(data, 2));
    Bytes copied(40000);
    WadSeek(file, 12 + 30000);
    // 30000 + 40000 reaches exactly the end of BIG's 70000 bytes.
    WadReadForCopy(file, copied.data(), 40000);
    EXPECT_TRUE(std::equal(copied.begin(), copied.end(), data.begin() + 30000));
    WadClose(file);
}

// A WAD whose map fills up (WadMapPagesKept) is read on through system calls:
// what is read after that, behind or ahead, is still the file's, and a file
// cut short still fails its reads past the cut.
TEST_P(WadReadTest, ReadsOfManyMegabytesReadTheFileThroughout) {
    Bytes data(3 * WadMapPagesKept + 12345);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i * 7 % 253);
    }
    TestWad wad;
    wad.entries = {WithData("BIG", data), Filled("SMALL", 16)};
    const std::string path = dir.Write("big.wad", BuildWadBytes(wad));
    const ChildResult ended = RunInChild([&] {
        WadFile file;
        WadOpenRead(file, path.c_str());
        const MemBlock<std::uint8_t> whole = WadReadEntry(file, 0);
        // A mismatch is printed instead of asserted, because the checks run in a child; an empty
        // standard output below shows every read matched.
        if (!std::equal(data.begin(), data.end(), whole.data.get())) {
            std::printf("the whole entry differs\n");
        }
        // Back to the start, then small reads spread over the file.
        for (std::int32_t at = 0; at + 4 <= static_cast<std::int32_t>(data.size());
             at += 65536 + 4) {
            WadSeek(file, 12 + at);
            if (WadReadInt32(file) != GetInt32(data, static_cast<std::size_t>(at))) {
                std::printf("differs at %d\n", at);
            }
        }
        // Cut after the file was opened, so the reads that follow start past the new end.
        std::filesystem::resize_file(path, 4096);
        WadSeek(file, 12 + 2 * WadMapPagesKept);
        WadReadInt32(file);
    });
    EXPECT_EQ(ended.out, "");
    EXPECT_EQ(ended.exitCode, 251);
    // The cut read fails with the same message as a file that was short from the start, and
    // nothing printed before it.
    EXPECT_EQ(ended.err, Framed("Can't read WAD " + path + ": it ends too soon"));
}

// Another program may cut a WAD short while it is read: reads past the new
// end fail as any read past the end of a file does (through a map they would
// otherwise end the program with SIGBUS).
TEST_P(WadReadTest, AWadCutShortWhileOpenFailsItsReads) {
    TestWad wad;
    wad.entries = {Filled("BIG", 70000)};
    // Each read function is tried on its own fresh file and child process.
    const std::function<void(WadFile&)> reads[] = {
        [](WadFile& file) { WadReadInt32(file); },
        [](WadFile& file) {
            Bytes block(20000);
            WadReadBytes(file, block.data(), 20000);
        },
        [](WadFile& file) {
            Bytes block(20000);
            WadReadForCopy(file, block.data(), 20000);
        },
    };
    for (const auto& read : reads) {
        const std::string path = dir.Write("cut.wad", BuildWadBytes(wad));
        const ChildResult ended = RunInChild([&] {
            WadFile file;
            WadOpenRead(file, path.c_str());
            // The cut comes after opening, when the reader has already chosen its read path.
            std::filesystem::resize_file(path, 4096);
            // 12 + 50000 lies inside BIG's data as written, but past the 4096 bytes left after the
            // cut.
            WadSeek(file, 12 + 50000);
            read(file);
        });
        EXPECT_EQ(ended.exitCode, 251);
        EXPECT_EQ(ended.err, Framed("Can't read WAD " + path + ": it ends too soon"));
    }
}

TEST_F(WadFileTest, CreatedWadCarriesThePlaceholderHeaderAndSignature) {
    const std::string path = (dir.Path() / "new.wad").string();
    WadFile file;
    WadCreate(file, path.c_str(), WadKindPwad);
    // The 12-byte header and the 20 bytes after it come before the first entry's data.
    EXPECT_EQ(file.writePos, 32);
    EXPECT_EQ(file.dirCapacity, 128);
    WadClose(file);
    const Bytes bytes = ReadFileBytes(path);
    // The header's count and directory offset start as all-ones placeholders, filled in only when
    // the directory is written; 20 fixed bytes follow.
    const Bytes expected = {'P',  'W', 'A',  'D', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                            0xFF, ' ', 'M',  'o', 'r',  'v',  'i',  'k',  ' ',  '3',  '.',
                            '3',  ' ', 0xB8, 'Z', 'R',  'B',  ' ',  '9',  '4',  ' '};
    EXPECT_EQ(bytes, expected);
}

TEST_F(WadFileTest, CreationNeverReplacesAFile) {
    const std::string existing = dir.Write("old.wad", {1, 2, 3});
    const std::string nowhere = (dir.Path() / "no" / "such.wad").string();
    const std::pair<std::string, std::string> cases[] = {
        {existing, "Won't overwrite existing file " + existing},
        {nowhere, "Can't create file " + nowhere + ": No such file or directory"}};
    for (const auto& [path, message] : cases) {
        // The structured binding is captured by name, since a lambda cannot capture the binding
        // itself.
        const ChildResult ended = RunInChild([&path = path] {
            WadFile file;
            WadCreate(file, path.c_str(), WadKindIwad);
        });
        EXPECT_EQ(ended.exitCode, 251);
        EXPECT_EQ(ended.err, Framed(message));
    }
    // The refused creation left the existing file's bytes as they were.
    EXPECT_EQ(ReadFileBytes(existing), (Bytes{1, 2, 3}));
}

TEST_F(WadFileTest, CreatingReportsTheKind) {
    const ChildResult ended = RunInChild([&] {
        SetVerbosity(2);
        for (auto [name, kind] : {std::pair{"i.wad", WadKindIwad}, {"p.wad", WadKindPwad}}) {
            WadFile file;
            WadCreate(file, (dir.Path() / name).c_str(), kind);
            WadClose(file);
        }
    });
    EXPECT_EQ(ended.out, "Creating IWAD " + (dir.Path() / "i.wad").string() + "\nCreating PWAD " +
                             (dir.Path() / "p.wad").string() + "\n");
}

TEST_F(WadFileTest, AWriteTheFileSystemRefusesIsFatal) {
    const std::string path = (dir.Path() / "full.wad").string();
    const ChildResult ended = RunInChild([&] {
        // The file may not grow beyond 1000 bytes; the refusal comes as an error, not a signal.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        // 1000 bytes holds the 32-byte start of the file but not the 5000 bytes written after it.
        setrlimit(RLIMIT_FSIZE, &limit);
        WadFile file;
        WadCreate(file, path.c_str(), WadKindPwad);
        const Bytes data(5000, 0x42);
        WadWriteBytes(file, data.data(), 5000);
        WadClose(file);
    });
    EXPECT_EQ(ended.exitCode, 251);
    EXPECT_EQ(ended.err, Framed("Can't write WAD " + path + ": File too large"));
}

TEST_F(WadFileTest, Align4PadsWithTheFixedSequence) {
    const std::pair<int, Bytes> cases[] = {
        {1, {0x00, 0x24, 0x06}}, {2, {0x00, 0x24}}, {3, {0x00}}, {4, {}}};
    for (const auto& [extra, padding] : cases) {
        const std::string path = (dir.Path() / ("p" + std::to_string(extra))).string();
        WadFile file;
        WadCreate(file, path.c_str(), WadKindPwad);
        const Bytes data(static_cast<std::size_t>(extra), 0xEE);
        WadWriteBytes(file, data.data(), extra);
        WadAlign4(file);
        EXPECT_EQ(file.writePos % 4, 0);
        WadClose(file);
        const Bytes bytes = ReadFileBytes(path);
        // The padding starts after the 32-byte start of the file plus the extra data bytes; for
        // extra 1, the file is 33 bytes and grows to 36.
        EXPECT_EQ(Bytes(bytes.begin() + 32 + extra, bytes.end()), padding) << extra;
    }
}

TEST_F(WadFileTest, WrittenWadReadsBackWithItsDirectory) {
    const std::string path = (dir.Path() / "w.wad").string();
    Bytes big(70000, 0x5A);
    WadFile file;
    WadCreate(file, path.c_str(), WadKindPwad);
    // 32: the first byte after the header and the fixed bytes.
    const std::int32_t first = WadGetWritePos(file);
    WadWriteInt32(file, 0x11223344);
    WadWriteInt16(file, -2);
    // An entry is added after its bytes are written, taking the start and size the caller
    // recorded.
    WadAddEntry(file, first, 6, "small");
    // 6 bytes bring writePos to 38, and aligning takes it to 40.
    WadAlign4(file);
    const std::int32_t second = WadGetWritePos(file);
    EXPECT_EQ(WadWriteBytes(file, big.data(), 70000), 70000);
    WadAddEntry(file, second, 70000, "big");
    // A marker with start 0 and size 0; its name is upper-cased when it is stored.
    WadAddEntry(file, 0, 0, "s_end");
    // Writing at a past position changes bytes already written without moving writePos, as the
    // check below shows.
    WadWriteInt32At(file, first, 0x01020304);
    WadWriteInt16At(file, first + 4, 7);
    EXPECT_EQ(file.writePos, second + 70000);
    WadWriteDirectory(file);
    WadClose(file);

    WadOpenRead(file, path.c_str());
    ASSERT_EQ(file.entryCount, 3);
    EXPECT_EQ(WadFindEntry(file, "SMALL"), 0);
    EXPECT_EQ(WadFindEntry(file, "S_END"), 2);
    MemBlock<std::uint8_t> read = WadReadEntry(file, 0);
    const std::uint8_t* block = read.data.get();
    std::int32_t size = read.count;
    // 0x01020304 read back in little-endian order, then 7 as a 16-bit value: both patches replaced
    // the first values.
    EXPECT_EQ(Bytes(block, block + size), (Bytes{4, 3, 2, 1, 7, 0}));
    read = WadReadEntry(file, 1);
    block = read.data.get();
    size = read.count;
    EXPECT_EQ(Bytes(block, block + size), big);
    WadClose(file);
    const Bytes bytes = ReadFileBytes(path);
    EXPECT_EQ(GetInt32(bytes, 4), 3);
    // The directory is aligned: 40 + 70000 = 70040 is already a multiple of 4.
    EXPECT_EQ(GetInt32(bytes, 8) % 4, 0);
    // The file ends with the directory: 3 entries of 16 bytes.
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(GetInt32(bytes, 8) + 48));
}

TEST_F(WadFileTest, DirectoryGrowsBy128Entries) {
    const std::string path = (dir.Path() / "g.wad").string();
    WadFile file;
    WadCreate(file, path.c_str(), WadKindPwad);
    for (int i = 0; i < 128; ++i) {
        // Zero-size entries at position 0 need no data to be written.
        WadAddEntry(file, 0, 0, "M");
    }
    EXPECT_EQ(file.dirCapacity, 128);
    // The 129th entry returns index 128 and makes the directory's capacity grow from 128 to 256.
    EXPECT_EQ(WadAddEntry(file, 0, 0, "LAST"), 128);
    EXPECT_EQ(file.dirCapacity, 256);
    // With all 128 entries named "M", the first one found is index 0.
    EXPECT_EQ(WadFindEntry(file, "M"), 0);
    WadClose(file);
}

TEST_F(WadFileTest, ModifyKeepsAnOpenDirectoryAndWritesAtTheEnd) {
    TestWad wad;
    wad.entries = {Filled("A", 10)};
    const std::string path = dir.Write("m.wad", BuildWadBytes(wad));
    WadFile file;
    WadOpenRead(file, path.c_str());
    // An entry can be added to the in-memory directory of a WAD that is open for reading only.
    WadAddEntry(file, 0, 0, "ADDED");
    EXPECT_NE(file.map.bytes, nullptr);
    // Opening to modify a WadFile that is already open keeps its directory, including the added
    // entry.
    WadOpenModify(file, path.c_str());
    EXPECT_EQ(file.mode, WadModeRead | WadModeWrite);
    // A file about to be written, and perhaps cut, is no longer read through a map.
    EXPECT_EQ(file.map.bytes, nullptr);
    EXPECT_EQ(file.entryCount, 2);
    const std::int32_t end = file.writePos;
    // New data is written after the old directory: 12 header bytes, 10 data bytes, one 16-byte
    // entry.
    EXPECT_EQ(end, 12 + 10 + 16);
    WadWriteInt16(file, 0x4242);
    // The new directory is written after the new data and lists both entries.
    WadWriteDirectory(file);
    WadClose(file);
    WadOpenRead(file, path.c_str());
    EXPECT_EQ(file.entryCount, 2);
    EXPECT_EQ(WadFindEntry(file, "ADDED"), 1);
    WadClose(file);
}

TEST_F(WadFileTest, SetSizeCutsTheFile) {
    TestWad wad;
    wad.entries = {Filled("A", 100)};
    const std::string path = dir.Write("s.wad", BuildWadBytes(wad));
    WadFile file;
    WadOpenModify(file, path.c_str());
    // The file had 12 + 100 + 16 = 128 bytes; maxPos and writePos both follow the new size.
    WadSetSize(file, 50);
    EXPECT_EQ(file.maxPos, 50);
    EXPECT_EQ(file.writePos, 50);
    WadClose(file);
    EXPECT_EQ(std::filesystem::file_size(path), 50u);
}

TEST_F(WadFileTest, CopyBytesMovesARangeBetweenWads) {
    Bytes data(40000);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i * 13);
    }
    TestWad wad;
    wad.entries = {WithData("DATA", data)};
    const std::string source = dir.Write("src.wad", BuildWadBytes(wad));
    const std::string target = (dir.Path() / "dst.wad").string();
    WadFile from;
    WadFile to;
    WadOpenRead(from, source.c_str());
    WadCreate(to, target.c_str(), WadKindPwad);
    // Skips the first 5 bytes of DATA and copies up to the end of its data at 12 + 40000.
    EXPECT_EQ(WadCopyBytes(to, from, 12 + 5, 39995), 39995);
    // A zero-length copy from exactly maxPos is allowed and copies nothing.
    EXPECT_EQ(WadCopyBytes(to, from, from.maxPos, 0), 0);
    EXPECT_EQ(to.writePos, 32 + 39995);
    WadClose(from);
    WadClose(to);
    const Bytes bytes = ReadFileBytes(target);
    EXPECT_EQ(Bytes(bytes.begin() + 32, bytes.end()), Bytes(data.begin() + 5, data.end()));

    const ChildResult ended = RunInChild([&] {
        WadFile a;
        WadFile b;
        WadOpenRead(a, source.c_str());
        WadCreate(b, (dir.Path() / "dst2.wad").c_str(), WadKindPwad);
        // Copying seeks the source first, so a start past maxPos fails that seek's check, even
        // with size 0.
        WadCopyBytes(b, a, a.maxPos + 1, 0);
    });
    EXPECT_EQ(ended.exitCode, 246);
    EXPECT_EQ(ended.err, Bug("WadSk>"));
}

// Bytes that tell every position apart, so that a shifted copy shows.
Bytes Counting(std::size_t size, std::uint8_t seed) {
    Bytes data(size);
    for (std::size_t i = 0; i < size; ++i) {
        // The i / 251 term shifts the i * 7 cycle, so equal-looking runs at different offsets
        // still differ.
        data[i] = static_cast<std::uint8_t>(i * 7 + i / 251 + seed);
    }
    return data;
}

// The directory of a WAD written in one pass, with the source of each entry.
MemBlock<WadCopiedEntry> CopiedEntries(const std::vector<WadCopiedEntry>& list) {
    MemBlock<WadCopiedEntry> block =
        MemAllocBlock<WadCopiedEntry>(static_cast<std::int32_t>(list.size()) + 1);
    block.count = static_cast<std::int32_t>(list.size());
    std::copy(list.begin(), list.end(), block.data.get());
    return block;
}

// Entries made in memory, written as the merged tables are: a placeholder
// filled in once the rest is written.
std::int32_t WriteMade(WadFile& wad) {
    const std::int32_t start = WadGetWritePos(wad);
    // The -1 placeholder is overwritten by WadWriteInt32At below, once the 7 bytes after it are
    // written.
    WadWriteInt32(wad, -1);
    const unsigned char bytes[7] = {1, 2, 3, 4, 5, 6, 7};
    WadWriteBytes(wad, bytes, 7);
    WadWriteInt32At(wad, start, 0x01020304);
    // 4 + 7 bytes written; this must match the size 11 declared for MADE in the made table.
    return 11;
}
std::int32_t WriteFour(WadFile& wad) {
    // The value returned becomes the entry's size in the entry-by-entry writer below.
    return WadWriteInt32(wad, 0x41424344);
}

// The one-pass writer must give the bytes the entry-by-entry writer gives:
// padding after sizes not a multiple of 4, entries without data, runs that
// continue in one source and cross the writer's buffer, entries larger than
// it, entries made in memory after them.
TEST_F(WadFileTest, CreateCopyWritesWhatTheEntryByEntryWriterWrites) {
    TestWad first;
    // Sizes 1, 3, 5 and 300001 are not multiples of 4, so the writer must pad between entries; BIG
    // is larger than the one-pass writer's buffer.
    first.entries = {WithData("ONE", Counting(1, 1)),       WithData("THREE", Counting(3, 2)),
                     WithData("EIGHT", Counting(8, 3)),     Marker("MARK"),
                     WithData("BIG", Counting(300001, 4)),  WithData("NEXT", Counting(70000, 5)),
                     WithData("AFTER", Counting(90000, 6)), WithData("ODD", Counting(5, 7))};
    TestWad second;
    second.entries = {WithData("OTHER", Counting(131072, 8)), WithData("small", Counting(2, 9)),
                      WithData("TAIL", Counting(4096, 10))};
    const std::string firstPath = dir.Write("first.wad", BuildWadBytes(first));
    const std::string secondPath = dir.Write("second.wad", BuildWadBytes(second));
    WadFile a;
    WadFile b;
    WadOpenRead(a, firstPath.c_str());
    WadOpenRead(b, secondPath.c_str());
    const auto from = [](WadFile& wad, std::int32_t index, const char* name) {
        // The name is taken from the argument instead of the source entry, so entries can be
        // renamed on copy.
        WadCopiedEntry entry{&wad, wad.dir[index].start, wad.dir[index].size, {}};
        std::memcpy(entry.name, name, std::min<std::size_t>(std::strlen(name), 8));
        return entry;
    };
    // Sources alternate between a and b, some runs continue in a, and entry 2 of each WAD is
    // copied twice under another name.
    const std::vector<WadCopiedEntry> list = {
        from(a, 0, "ONE"),     from(b, 0, "OTHER"), from(a, 1, "THREE"), from(a, 2, "EIGHT"),
        from(a, 3, "S_START"), from(a, 4, "BIG"),   from(a, 5, "NEXT"),  from(a, 6, "AFTER"),
        from(b, 1, "small"),   from(b, 2, "TAIL"),  from(a, 7, "ODD"),   from(a, 2, "AGAIN"),
        from(b, 2, "TAIL2")};

    const std::string onePass = (dir.Path() / "one.wad").string();
    const WadMadeEntry made[] = {{"MADE", 11, WriteMade}, {"FOUR", 4, WriteFour}};
    WadCreateCopy(onePass.c_str(), WadKindPwad, CopiedEntries(list), made);
    const std::string byEntry = (dir.Path() / "by_entry.wad").string();
    WadFile out;
    WadCreate(out, byEntry.c_str(), WadKindPwad);
    for (const WadCopiedEntry& entry : list) {
        // Aligning before each entry, including the first, gives the layout the one-pass writer is
        // expected to match.
        WadAlign4(out);
        const std::int32_t start = WadGetWritePos(out);
        WadCopyBytes(out, *entry.source, entry.start, entry.size);
        WadAddEntry(out, start, entry.size, entry.name);
    }
    for (const WadMadeEntry& entry : made) {
        WadAlign4(out);
        const std::int32_t start = WadGetWritePos(out);
        // The size added is what the made function returns after writing its bytes.
        WadAddEntry(out, start, entry.write(out), entry.name);
    }
    WadWriteDirectory(out);
    WadClose(out);
    WadClose(a);
    WadClose(b);

    const Bytes written = ReadFileBytes(onePass);
    EXPECT_EQ(written.size(), std::filesystem::file_size(byEntry));
    // A byte-for-byte match of whole files, including the header fields, the padding and the
    // directory.
    EXPECT_TRUE(written == ReadFileBytes(byEntry));
    WadFile back;
    WadOpenRead(back, onePass.c_str());
    // 13 copied entries plus the 2 made ones.
    EXPECT_EQ(back.entryCount, static_cast<std::int32_t>(list.size()) + 2);
    // "small" was written upper-cased, so it is found under SMALL.
    EXPECT_EQ(WadFindEntry(back, "SMALL"), 8);
    WadClose(back);
}

// A new WAD that cannot be made whole leaves nothing behind: not when it
// would pass 2 GiB (refused before a byte is written), not when a source
// turns out shorter than its directory says, not over an existing file.
TEST_F(WadFileTest, CreateCopyLeavesNoFileWhenItCannotFinish) {
    // Two entries of 1.2 GB in a sparse file: together past the offsets' range.
    const std::int32_t huge = 1200000000;
    TestWad sparse;
    sparse.entries = {Filled("A", 16)};
    const std::string sparsePath = dir.Write("sparse.wad", BuildWadBytes(sparse));
    // Grows the file sparsely, so an entry starting at 50 with this size lies inside it and passes
    // the read checks.
    std::filesystem::resize_file(sparsePath, static_cast<std::uintmax_t>(huge) + 100);
    const std::string shrinking = dir.Write("short.wad", BuildWadBytes(sparse));
    const std::string existing = dir.Write("exists.wad", Bytes{'k', 'e', 'e', 'p'});
    struct Case {
        std::string name;
        std::string source;
        std::int32_t start;
        std::int32_t size;
        std::string output;
        std::string error;
    };
    const Case cases[] = {
        {"too big", sparsePath, 50, huge, "big.wad", Framed("Too big WADs")},
        {"short source", shrinking, 12, 16, "short_out.wad",
         Framed("Can't read WAD " + shrinking + ": it ends too soon")},
        {"existing output", shrinking, 12, 16, "exists.wad",
         Framed("Won't overwrite existing file " + (dir.Path() / "exists.wad").string())},
    };
    for (const Case& c : cases) {
        const std::string output = (dir.Path() / c.output).string();
        const ChildResult ended = RunInChild([&] {
            WadFile source;
            WadOpenRead(source, c.source.c_str());
            // Cut after the directory was checked: as another program might.
            if (c.source == shrinking) {
                std::filesystem::resize_file(shrinking, 20);
            }
            WadCreateCopy(output.c_str(), WadKindPwad,
                          CopiedEntries({{&source, c.start, c.size, {'A'}},
                                         {&source, c.start, c.size, {'B'}}}));
        });
        EXPECT_EQ(ended.exitCode, 251) << c.name;
        EXPECT_EQ(ended.err, c.error) << c.name;
        std::vector<std::string> left;
        for (const auto& file : std::filesystem::directory_iterator(dir.Path())) {
            left.push_back(file.path().filename().string());
        }
        std::sort(left.begin(), left.end());
        // Only the three input files are left: no output file, complete or partial, was kept for
        // any case.
        EXPECT_EQ(left, (std::vector<std::string>{"exists.wad", "short.wad", "sparse.wad"}))
            << c.name;
        EXPECT_EQ(ReadFileBytes(existing), Bytes({'k', 'e', 'e', 'p'})) << c.name;
        // The short source was cut inside the child, so it is written again in full before the
        // next case.
        dir.Write("short.wad", BuildWadBytes(sparse)); // whole again for the next case
    }
}

TEST_F(WadFileTest, OperationsInTheWrongModeAreBugs) {
    TestWad wad;
    wad.entries = {Filled("A", 10)};
    const std::string path = dir.Write("r.wad", BuildWadBytes(wad));
    const std::string created = (dir.Path() / "c.wad").string();
    char buffer[8];
    // The state the WadFile is put in before the misuse: never opened, opened for reading, or
    // created for writing.
    enum Start { Closed, Reading, Writing };
    struct Case {
        Start start;
        std::string tag;
        std::function<void(WadFile&)> op;
    };
    const Case cases[] = {
        {Reading, "WadOpr", [&](WadFile& w) { WadOpenRead(w, path.c_str()); }},
        {Reading, "WadOpW", [&](WadFile& w) { WadCreate(w, created.c_str(), WadKindPwad); }},
        {Writing, "WadOpA", [&](WadFile& w) { WadOpenModify(w, path.c_str()); }},
        {Closed, "WadDAE", [](WadFile& w) { WadAddEntry(w, 0, 0, "X"); }},
        {Reading, "WadWD", [](WadFile& w) { WadWriteDirectory(w); }},
        {Reading, "WadSDR", [](WadFile& w) { WadWriteDirRefs(w, 1, 12); }},
        {Reading, "WadcSz", [](WadFile& w) { WadSetSize(w, 12); }},
        {Closed, "WadSk", [](WadFile& w) { WadSeek(w, 0); }},
        {Reading, "WadSk>", [](WadFile& w) { WadSeek(w, w.maxPos + 1); }},
        {Writing, "WadRdB", [&](WadFile& w) { WadReadBytes(w, buffer, 4); }},
        {Reading, "WadRd<", [&](WadFile& w) { WadReadBytes(w, buffer, 0); }},
        {Writing, "WadRdS", [](WadFile& w) { WadReadInt16(w); }},
        {Writing, "WadRdL", [](WadFile& w) { WadReadInt32(w); }},
        {Closed, "WadClo", [](WadFile& w) { WadClose(w); }},
        {Closed, "WadFE", [](WadFile& w) { WadFindEntry(w, "A"); }},
        {Writing, "WadRE", [&](WadFile& w) { WadReadEntry(w, 0); }},
        {Reading, "WadRE>", [&](WadFile& w) { WadReadEntry(w, 1); }},
        {Reading, "WadRE>", [&](WadFile& w) { WadReadEntry(w, -1); }},
        {Reading, "WadStL", [](WadFile& w) { WadWriteInt32At(w, 4, 0); }},
        {Writing, "WadSL>", [](WadFile& w) { WadWriteInt32At(w, w.maxPos + 1, 0); }},
        {Reading, "WadStS", [](WadFile& w) { WadWriteInt16At(w, 4, 0); }},
        {Writing, "WadSS>", [](WadFile& w) { WadWriteInt16At(w, w.maxPos + 1, 0); }},
        {Reading, "WadCkW", [](WadFile& w) { WadWriteInt32(w, 0); }},
        {Reading, "WadCkW", [](WadFile& w) { WadAlign4(w); }},
        {Reading, "WadCkW", [](WadFile& w) { WadGetWritePos(w); }},
        {Writing, "WadWb<", [&](WadFile& w) { WadWriteBytes(w, buffer, 0); }},
    };
    for (const Case& c : cases) {
        const ChildResult ended = RunInChild([&] {
            WadFile w;
            if (c.start == Reading) {
                WadOpenRead(w, path.c_str());
            } else if (c.start == Writing) {
                WadCreate(w, (dir.Path() / "w.wad").c_str(), WadKindPwad);
            }
            c.op(w);
        });
        EXPECT_EQ(ended.exitCode, 246) << c.tag;
        EXPECT_EQ(ended.err, Bug(c.tag)) << c.tag;
        // Removes the file a Writing case created, since WadCreate refuses to replace it in the
        // next case.
        std::filesystem::remove(dir.Path() / "w.wad");
    }
}

} // namespace
