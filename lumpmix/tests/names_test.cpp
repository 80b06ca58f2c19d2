/*
 * Checks the name and file helpers: NormalizeName and NameFromPath filling fixed 8-byte entry
 * names, EntryFileExists building a directory path and matching a file whatever its case, the
 * little-endian swap, peek and poke routines, and the file length and time setters. Each name test
 * fills the output with '#' first, so any byte the function leaves unwritten shows in the expected
 * string. Results are compared as full 8-byte strings through Name8, because a name may hold NULs
 * and need not end in one.
 */
#include "base/byte_order.h"
#include "base/files.h"
#include "base/names.h"
#include "testing/temp_dir.h"
#include "tests/wad_builder.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// Takes exactly 8 bytes, NULs included; building from the pointer alone would stop at the first
// NUL and would read past an unterminated 8-character name.
std::string Name8(const char* bytes) {
    return std::string(bytes, 8);
}

TEST(NormalizeName, UpperCasesStarsOddBytesAndPadsWithNul) {
    // Lower case is raised, and a tab, 0x7F or a byte above 0x7F each become '*'. Input past 8
    // characters is dropped, and a shorter name is padded with NUL to all 8 bytes, so none of the
    // '#' fill survives.
    const std::pair<std::string, std::string> cases[] = {
        {"abc", std::string("ABC\0\0\0\0\0", 8)},
        {"a\tb", std::string("A*B\0\0\0\0\0", 8)},
        {"abcdefghij", "ABCDEFGH"},
        {"x\x7F\xE9y", std::string("X**Y\0\0\0\0", 8)},
        {"", std::string(8, '\0')},
        {"trooa2a8", "TROOA2A8"},
    };
    for (const auto& [source, expected] : cases) {
        char out[8];
        std::memset(out, '#', 8);
        NormalizeName(out, source.c_str());
        EXPECT_EQ(Name8(out), expected) << source;
    }
}

TEST(NormalizeName, StopsAtTheFirstNulAndReadsNoFurther) {
    // The bytes after the NUL are letters, so if NormalizeName read on they would appear in the
    // result in place of the NUL padding.
    const char source[8] = {'a', 'b', '\0', 'c', 'd', 'e', 'f', 'g'};
    char out[8];
    NormalizeName(out, source);
    EXPECT_EQ(Name8(out), std::string("AB\0\0\0\0\0\0", 8));
}

TEST(NameFromPath, TakesTheBaseNameUpToItsDot) {
    // Unlike NormalizeName, only one NUL follows a shorter name and the rest keeps its '#' fill,
    // while an 8-character name gets no NUL. The name starts after the last '/', '\\' or '$' (a
    // colon does not split it) and ends at a dot or newline, so "dir/" gives an empty name.
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\WADS\\my.wad", std::string("MY\0#####", 8)},
        {"C:my.wad", std::string("C:MY\0###", 8)},
        {"plain", std::string("PLAIN\0##", 8)},
        {"/home/x/longfilename.wad", "LONGFILE"},
        {"dir$odd.wad", std::string("ODD\0####", 8)},
        {"a/b\\c/name\nrest", std::string("NAME\0###", 8)},
        {"dir/", std::string("\0#######", 8)},
    };
    for (const auto& [path, expected] : cases) {
        char out[8];
        std::memset(out, '#', 8);
        NameFromPath(out, path.c_str());
        EXPECT_EQ(Name8(out), expected) << path;
    }
}

TEST(EntryFileExists, BuildsThePathAndFindsTheFileWhateverItsCase) {
    // On success the function returns 1 and result holds the name as it is on disk. On failure it
    // returns 0 and result still holds the directory, one '/', and the name and extension as
    // passed; an empty directory becomes ".".
    TempDir dir;
    dir.Write("doom2.wad", {1});
    dir.Write("HERETIC.WAD", {1});
    std::string result;
    EXPECT_EQ(EntryFileExists(result, dir.Path().string(), "DOOM2", "WAD"), 1);
    EXPECT_EQ(result, (dir.Path() / "doom2.wad").string());
    EXPECT_EQ(EntryFileExists(result, dir.Path().string(), "heretic", "wad"), 1);
    EXPECT_EQ(result, (dir.Path() / "HERETIC.WAD").string());
    // A trailing slash on the directory is not doubled: the expected path equals the one joined by
    // std::filesystem.
    EXPECT_EQ(EntryFileExists(result, dir.Path().string() + "/", "DOOM", "WAD"), 0);
    EXPECT_EQ(result, (dir.Path() / "DOOM.WAD").string());
    EXPECT_EQ(EntryFileExists(result, "", "DOOM", "WAD"), 0);
    EXPECT_EQ(result, "./DOOM.WAD");
}

TEST(EntryFileExists, IgnoresADirectoryOfThatName) {
    TempDir dir;
    // Only regular files count, so a directory with the matching name gives 0.
    std::filesystem::create_directory(dir.Path() / "DOOM.WAD");
    std::string result;
    EXPECT_EQ(EntryFileExists(result, dir.Path().string(), "DOOM", "WAD"), 0);
}

TEST(EntryFileExists, KeepsALongDirectoryWhole) {
    TempDir dir;
    std::filesystem::path deep = dir.Path();
    // Six 28-character components add 174 characters to the path, and the full path must come back
    // with nothing cut.
    for (int i = 0; i < 6; ++i) {
        deep /= "a-rather-long-directory-name";
    }
    std::filesystem::create_directories(deep);
    WriteFileBytes(deep / "DOOM.WAD", {1});
    std::string result;
    EXPECT_EQ(EntryFileExists(result, deep.string(), "DOOM", "WAD"), 1);
    EXPECT_EQ(result, (deep / "DOOM.WAD").string());
}

TEST(ByteOrder, SwapsAndPeeksUnaligned) {
    // SwapInt32 reverses the four bytes; the second case moves a set high bit down to the low
    // byte.
    EXPECT_EQ(SwapInt32(0x24061968), 0x68190624);
    EXPECT_EQ(SwapInt32(static_cast<std::int32_t>(0xFF000001u)), 0x010000FF);
    const unsigned char bytes[] = {0xAA, 0x68, 0x19, 0x06, 0x24, 0xFE, 0xFF};
    // Reading at an odd address checks unaligned access: the bytes 68 19 06 24 are read
    // little-endian as 0x24061968, and FE FF as the 16-bit value -2.
    EXPECT_EQ(PeekInt32(bytes + 1), 0x24061968);
    EXPECT_EQ(PeekInt16(bytes + 5), -2);
    unsigned char out[7] = {};
    // PokeInt16 at out + 5 writes the last two bytes and must leave the 32-bit value in bytes 1 to
    // 4 intact.
    PokeInt32(out + 1, -2);
    PokeInt16(out + 5, 0);
    EXPECT_EQ(PeekInt32(out + 1), -2);
}

TEST(Files, LengthIsCutOrExtendedWithZeros) {
    TempDir dir;
    const std::string path = dir.Write("f.bin", {1, 2, 3, 4, 5, 6});
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    // Shortening to 3 drops bytes 4 to 6; lengthening to 5 then fills the new bytes with zeros,
    // and a negative length returns false without changing the file.
    EXPECT_TRUE(SetFileLength(file, 3));
    std::fclose(file);
    EXPECT_EQ(ReadFileBytes(path), (Bytes{1, 2, 3}));
    file = std::fopen(path.c_str(), "r+b");
    EXPECT_TRUE(SetFileLength(file, 5));
    EXPECT_FALSE(SetFileLength(file, -1));
    std::fclose(file);
    EXPECT_EQ(ReadFileBytes(path), (Bytes{1, 2, 3, 0, 0}));
}

TEST(Files, ModificationTimeRoundTrips) {
    TempDir dir;
    const std::string path = dir.Write("f.bin", {1});
    EXPECT_TRUE(SetFileTime(path.c_str(), FileTime{771465600, 0}));
    // A missing file reads as seconds -1 and cannot be stamped.
    EXPECT_EQ(GetFileTime(path.c_str()).seconds, 771465600);
    EXPECT_EQ(GetFileTime((dir.Path() / "missing").c_str()).seconds, -1);
    EXPECT_FALSE(SetFileTime((dir.Path() / "missing").c_str(), FileTime{1, 0}));
}

} // namespace
