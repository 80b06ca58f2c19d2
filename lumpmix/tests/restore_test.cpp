/*
 * Tests the record that lets an in-place WAD change be undone, and the restore command that reads
 * it. The fixture makes PWADs with an old time stamp (MakeWad), changes them as the combining
 * commands do (Change), and undoes them (Restore). Each change and restore runs through
 * RunInChild, so a fatal error ends only the child. Change calls WadPrepareModify first, which
 * returns the file's time and the old directory's offset, count and file length, then appends any
 * stored WAD and the new data, and writes the record last. The tests check that a restore gives
 * back every byte and the time stamp, that stacked changes unwind one at a time, and that a
 * damaged record is refused before anything on disk changes.
 */
#include "base/files.h"
#include "base/memory.h"
#include "base/messages.h"
#include "merge/data_moves.h"
#include "shell/shell.h"
#include "testing/disk_faults.h"
#include "testing/temp_dir.h"
#include "tests/freedoom_fixtures.h"
#include "tests/run_program.h"
#include "tests/wad_builder.h"
#include "wad/restore.h"
#include "wad/restore_info.h"
#include "wad/wad_file.h"

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t OldTime = 1000000000; // 2001-09-09, long before any test run

// Fatal errors reach standard error in this frame, so the tests compare the whole error output.
std::string Framed(const std::string& text) {
    return "\nError: *** " + text + " ***\n";
}

class RestoreTest : public ::testing::Test {
  protected:
    // The children see the verbosity set in the test process, as the stored-WAD test relies on
    // when it raises the level before a restore.
    void SetUp() override { SetVerbosity(0); }
    void TearDown() override { ResetRun(); }

    // A PWAD of `entries` entries (32 data bytes each) and `tail` extra bytes
    // after its directory, with an old modification time.
    std::string MakeWad(const std::string& name, int entries, std::size_t tail = 0) {
        // Entry i is named E<i> and filled with byte i, so every entry's data differs.
        TestWad wad;
        for (int i = 0; i < entries; ++i) {
            wad.entries.push_back(
                Filled("E" + std::to_string(i), 32, static_cast<std::uint8_t>(i)));
        }
        wad.tail = Bytes(tail, 0x5A);
        const std::string path = dir.Write(name, BuildWadBytes(wad));
        SetFileTime(path.c_str(), FileTime{OldTime, 0});
        return path;
    }

    // Changes the WAD in place as the combining commands do: one new entry
    // with data, and, when `other` is given, that WAD's whole image stored
    // inside (the merge's internal WAD). Returns what the change printed.
    ChildResult Change(const std::string& path, const std::string& other = "",
                       const std::string& otherName = "") {
        return RunInChild([&] {
            WadFile wad;
            WadOpenRead(wad, path.c_str());
            // One more slot than the WAD has; the old entries are copied in order, so only the
            // last one is new.
            const std::int32_t count = wad.entryCount + 1;
            MemBlock<WadEntry> newDir = MemAllocBlock<WadEntry>(count);
            std::memcpy(newDir.data.get(), wad.dir,
                        static_cast<std::size_t>(wad.entryCount) * WadEntrySize);
            // Start 0 is only a placeholder; the real start is set once the data's position is
            // known, after any stored WAD.
            newDir[count - 1] = WadEntry{0, 4, "NEWDATA"};
            std::int32_t oldOffset = 0;
            std::int32_t oldCount = 0;
            std::int32_t oldLength = 0;
            // WadPrepareModify takes the new directory and fills the old directory offset, entry
            // count and file length that the record needs to put the header back and cut the file;
            // its return value is the time the file had before, which the record keeps.
            const FileTime time = WadPrepareModify(path.c_str(), wad, std::move(newDir), 4096,
                                                   oldOffset, oldCount, oldLength);
            // Both stay -1 when nothing is stored, which is how the first test finds
            // internalOffset in the record.
            std::int32_t internalOffset = -1;
            std::int32_t internalSize = -1;
            if (!other.empty()) {
                WadFile source;
                WadOpenRead(source, other.c_str());
                // The stored WAD's image goes after the original data and before the new entry's
                // data; its offset and size go into the record so that restore can write it back
                // out.
                internalOffset = AppendWholeWad(wad, source, internalSize);
                WadClose(source);
            }
            // Aligns before the write position is read, so the new entry's start is the aligned
            // one.
            WadAlign4(wad);
            wad.dir[count - 1].start = WadGetWritePos(wad);
            WadWriteBytes(wad, "DATA", 4);
            // The record is written after all new data; the first test shows it ending up right in
            // front of the new directory. With otherName given, that name is stored in place of
            // the path that was read.
            WriteRestoreInfo(wad, RestoreDirKind::Pwad,
                             other.empty() ? RestoreInternal::None : RestoreInternal::Stored, time,
                             oldOffset, oldCount, oldLength, internalOffset, internalSize,
                             (otherName.empty() ? other : otherName).c_str());
            WadClose(wad);
        });
    }

    // Restores in a child whose current directory is the test's directory.
    ChildResult Restore(const std::string& path) {
        return RunInChild([&] {
            // Restore recreates a stored WAD in the current directory, so the child moves into the
            // test's directory first; a failed chdir exits with 127, which matches neither success
            // nor a fatal error.
            if (chdir(dir.Path().c_str()) != 0) {
                std::_Exit(127);
            }
            CommandRestore(path.c_str());
        });
    }

    TempDir dir;
};

TEST_F(RestoreTest, AChangeGrowsTheFileAndPrintsHowToUndoIt) {
    const std::string path = MakeWad("a.wad", 0x902, 8); // 12 + 0x902 * 48 + 8 = 110708 bytes
    const Bytes before = ReadFileBytes(path);
    ASSERT_EQ(before.size(), 110708u);
    const ChildResult change = Change(path);
    ASSERT_EQ(change.exitCode, 0) << change.err;
    // The old directory offset, from bytes 8 to 11 of the header.
    const std::int32_t oldDir = GetInt32(before, 8);
    char offset[16];
    // Formats the offset the way the message shows file bytes: lowest byte first, in the file's
    // little-endian order.
    std::snprintf(offset, sizeof offset, "%02x%02x%02x%02x", oldDir & 0xFF, (oldDir >> 8) & 0xFF,
                  (oldDir >> 16) & 0xFF, (oldDir >> 24) & 0xFF);
    // Bytes 4 to 7 print as 02090000, the count 0x902 in file order, and the size to restore is
    // the original 110708.
    EXPECT_EQ(change.out, "The WAD file " + path + " will be modified\n" +
                              "The restore command shall restore it automaticaly\n"
                              "If that fails, modify those bytes:\n"
                              "    bytes 0x4-0x7  \t02090000\t(IWAD dir entries)\n"
                              "    bytes 0x8-0xB  \t" +
                              offset + "\t(IWAD dir offset)\n" + "and set the file size of " +
                              path + " to 110708 bytes\n" +
                              "Warning: if you modify this file with some other tools\n"
                              "         it might not always be possible to restore it.\n");

    const Bytes after = ReadFileBytes(path);
    // Every original byte but the header's directory references stays.
    ASSERT_GT(after.size(), before.size());
    // Everything after the 12-byte header is unchanged, and so are the first 4 bytes; only the
    // count and offset in bytes 4 to 11 differ.
    EXPECT_TRUE(std::equal(before.begin() + 12, before.end(), after.begin() + 12));
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 4, after.begin()));
    // Zero bytes up to a multiple of 16, then the new data.
    EXPECT_EQ(Bytes(after.begin() + 110708, after.begin() + 110720), Bytes(12, 0));
    EXPECT_EQ(Bytes(after.begin() + 110720, after.begin() + 110724), Bytes({'D', 'A', 'T', 'A'}));

    // The record lies right in front of the new directory, which ends the file.
    const std::int32_t count = GetInt32(after, 4);
    const std::int32_t dirOffset = GetInt32(after, 8);
    // The count grows by two: the NEWDATA entry and the entry that points at the record.
    EXPECT_EQ(count, 0x902 + 2);
    // Each directory entry is 16 bytes, so a directory of count entries ending exactly at the file
    // size ends the file.
    EXPECT_EQ(static_cast<std::size_t>(dirOffset + 16 * count), after.size());
    const RestoreInfo info = RestoreInfoDecode(after.data() + dirOffset - RestoreInfoSize);
    EXPECT_TRUE(RestoreInfoValid(info));
    EXPECT_EQ(info.oldDirOffset, oldDir);
    EXPECT_EQ(info.oldEntryCount, 0x902);
    EXPECT_EQ(std::string(info.dirKind, 8), "PWAD_DIR");
    // Start 0 and length 110708 say the original is bytes 0 to 110707, the whole old file.
    EXPECT_EQ(info.originalStart, 0);
    EXPECT_EQ(info.originalLength, 110708);
    EXPECT_EQ(std::string(info.originalName, 8), "ORIGINAL");
    EXPECT_EQ(info.internalFlag, 0);
    // -1 comes from Change passing -1 when no other WAD is stored.
    EXPECT_EQ(info.internalOffset, -1);
    EXPECT_EQ(info.timeStamp, OldTime);
    EXPECT_EQ(std::string(info.timeName, 8), std::string("TIME\0\0\0\0", 8));
    // The last entry, "_MORVIK_", points at the record.
    const std::size_t last = static_cast<std::size_t>(dirOffset) + 16 * (count - 1);
    EXPECT_EQ(std::string(after.begin() + last + 8, after.begin() + last + 16), "_MORVIK_");
    EXPECT_EQ(GetInt32(after, last), dirOffset - RestoreInfoSize);
    EXPECT_EQ(GetInt32(after, last + 4), RestoreInfoSize);
}

TEST_F(RestoreTest, RestoreGivesTheOriginalBackByteForByte) {
    // Tails of 0, 1, 4 and 15 bytes leave the original size at different remainders mod 4 and mod
    // 16, so restore must cut to the exact length and not to an aligned one.
    for (std::size_t tail : {0u, 1u, 4u, 15u}) {
        SCOPED_TRACE(tail);
        const std::string path = MakeWad("t" + std::to_string(tail) + ".wad", 5, tail);
        const Bytes before = ReadFileBytes(path);
        ASSERT_EQ(Change(path).exitCode, 0);
        ASSERT_NE(ReadFileBytes(path), before);
        const ChildResult restore = Restore(path);
        EXPECT_EQ(restore.exitCode, 0) << restore.err;
        EXPECT_EQ(restore.out, "Restoration of " + path + " should be successful.\n");
        EXPECT_EQ(ReadFileBytes(path), before);
        // The time stamp the change saved is put back too.
        EXPECT_EQ(GetFileTime(path.c_str()).seconds, OldTime);
    }
}

TEST_F(RestoreTest, TwoChangesNeedTwoRestores) {
    const std::string path = MakeWad("a.wad", 3, 5);
    const Bytes original = ReadFileBytes(path);
    ASSERT_EQ(Change(path).exitCode, 0);
    const Bytes once = ReadFileBytes(path);
    // A distinct time before the second change tells which record a restore undid: the first
    // restore must bring back OldTime + 60, the second OldTime.
    SetFileTime(path.c_str(), FileTime{OldTime + 60, 0});
    ASSERT_EQ(Change(path).exitCode, 0);
    // The second change keeps the first "_MORVIK_" entry instead of adding one.
    const Bytes twice = ReadFileBytes(path);
    EXPECT_EQ(GetInt32(twice, 4), GetInt32(once, 4) + 1);

    ASSERT_EQ(Restore(path).exitCode, 0);
    EXPECT_EQ(ReadFileBytes(path), once);
    EXPECT_EQ(GetFileTime(path.c_str()).seconds, OldTime + 60);
    ASSERT_EQ(Restore(path).exitCode, 0);
    EXPECT_EQ(ReadFileBytes(path), original);
    EXPECT_EQ(GetFileTime(path.c_str()).seconds, OldTime);
    // With both records undone the file has no record left, so the third restore is refused.
    const ChildResult third = Restore(path);
    EXPECT_EQ(third.exitCode, ExitFatal);
    EXPECT_EQ(third.err, Framed("Not a modified WAD"));
}

TEST_F(RestoreTest, ARecordOverwrittenInFrontOfTheDirectoryIsFoundThroughItsEntry) {
    const std::string path = MakeWad("a.wad", 3);
    const Bytes original = ReadFileBytes(path);
    ASSERT_EQ(Change(path).exitCode, 0);
    // Another tool rewrote the directory elsewhere, keeping every entry.
    Bytes changed = ReadFileBytes(path);
    const std::int32_t count = GetInt32(changed, 4);
    const std::int32_t dirOffset = GetInt32(changed, 8);
    // Copies the directory, appends 40 filler bytes and then the copy, and points the header at
    // the copy. The record is no longer right in front of the directory, so restore must follow
    // the record entry's offset to find it.
    Bytes directory(changed.begin() + dirOffset, changed.end());
    changed.insert(changed.end(), 40, 0x77);
    changed.insert(changed.end(), directory.begin(), directory.end());
    PutInt32(changed, 8, static_cast<std::int32_t>(changed.size() - directory.size()));
    WriteFileBytes(path, changed);
    // Five entries: the three originals, NEWDATA and the record entry.
    ASSERT_EQ(count, 5);
    const ChildResult restore = Restore(path);
    EXPECT_EQ(restore.exitCode, 0) << restore.err;
    EXPECT_EQ(ReadFileBytes(path), original);
}

TEST_F(RestoreTest, FilesThatWereNeverChangedAreRefused) {
    const std::string plain = MakeWad("plain.wad", 8);
    // Eight entries leave room before the directory for a record, but the bytes there are not one.
    EXPECT_EQ(Restore(plain).err, Framed("Not a modified WAD"));
    // A directory right after the header leaves no room for a record.
    TestWad tiny;
    tiny.entries = {Marker("A")};
    const std::string path = dir.Write("tiny.wad", BuildWadBytes(tiny));
    const ChildResult early = Restore(path);
    EXPECT_EQ(early.exitCode, ExitFatal);
    // With the directory at offset 12, the record's place would lie before the start of the file,
    // so the seek fails.
    EXPECT_EQ(early.err, Framed("Can't seek in WAD " + path));
}

TEST_F(RestoreTest, TheStoredWadIsRecreatedInTheCurrentDirectoryUnlessItExists) {
    const std::string other = MakeWad("my.wad", 4, 0);
    const Bytes otherBytes = ReadFileBytes(other);
    const std::string path = MakeWad("main.wad", 6);
    const Bytes original = ReadFileBytes(path);

    ASSERT_EQ(Change(path, other).exitCode, 0);
    // The source is removed, so a recreated file can only come from the copy inside main.wad.
    fs::remove(other);
    SetVerbosity(2);
    ChildResult restore = Restore(path);
    EXPECT_EQ(restore.exitCode, 0) << restore.err;
    // The name shown is MY.WAD: the record keeps the base name, upper-cased, and not the path.
    EXPECT_EQ(restore.out, "Attempting to restore WAD " + path + "\nReading WAD " + path +
                               ":\t(8 entries)\nRestoration infos seem correct.\n"
                               "Restoring internal WAD MY.WAD\nModifying WAD " +
                               path + "\nRestoration of " + path + " should be successful.\n");
    EXPECT_EQ(ReadFileBytes(dir.Path() / "MY.WAD"), otherBytes);
    EXPECT_EQ(ReadFileBytes(path), original);

    // A file of that name, in whatever case, is left alone.
    ASSERT_EQ(Change(path, dir.Path() / "MY.WAD").exitCode, 0);
    // Renamed to lower case and given other contents, so only a case-blind existence check keeps
    // it, and the unchanged contents show it was not overwritten.
    fs::rename(dir.Path() / "MY.WAD", dir.Path() / "my.wad");
    WriteFileBytes(dir.Path() / "my.wad", Bytes{1, 2, 3});
    SetVerbosity(1);
    restore = Restore(path);
    EXPECT_EQ(restore.exitCode, 0);
    EXPECT_EQ(restore.out, "File MY.WAD already exist: internal WAD discarded.\n"
                           "Restoration of " +
                               path + " should be successful.\n");
    EXPECT_EQ(ReadFileBytes(dir.Path() / "my.wad"), Bytes({1, 2, 3}));
    // No upper-case copy was written beside it.
    EXPECT_FALSE(fs::exists(dir.Path() / "MY.WAD"));
    EXPECT_EQ(ReadFileBytes(path), original);
}

TEST_F(RestoreTest, ARecordThatDoesNotFitTheFileIsRefusedBeforeAnythingChanges) {
    const std::string other = MakeWad("x.wad", 2);
    const std::string path = MakeWad("main.wad", 3);
    ASSERT_EQ(Change(path, other).exitCode, 0);
    fs::remove(other);
    const Bytes changed = ReadFileBytes(path);
    const auto fileLength = static_cast<std::int32_t>(changed.size());
    // The record ends where the directory starts, so it begins RestoreInfoSize bytes before the
    // header's directory offset.
    const std::int32_t recordAt = GetInt32(changed, 8) - RestoreInfoSize;
    const RestoreInfo info = RestoreInfoDecode(changed.data() + recordAt);
    const std::int32_t length = info.originalLength;

    // Offsets of the record's fields.
    constexpr std::size_t OldDir = 16, OldCount = 20, Start = 32, Length = 36, Inner = 48,
                          InnerSize = 52, InnerName = 56;
    // Each case patches one or more 32-bit record fields, or the stored name, and gives the end of
    // the message restore must print.
    struct Case {
        const char* what;
        std::vector<std::pair<std::size_t, std::int32_t>> values;
        const char* name; // written over the internal WAD's name when given
        const char* message;
    };
    // For example, "original reaching the record" sets the length to recordAt + 1, so the original
    // would cover the record's first byte; "start and length overflowing" adds 0x7FFFFFF0 twice,
    // past the 32-bit range; and the old directory at length - 8 puts three 16-byte entries, 48
    // bytes, past the original's end.
    const Case cases[] = {
        {"old directory past the original end", {{OldDir, length}}, nullptr, "old directory"},
        {"negative old directory", {{OldDir, -16}}, nullptr, "old directory"},
        {"old directory reaching past the original end",
         {{OldDir, length - 8}},
         nullptr,
         "old directory"},
        {"no old entries", {{OldCount, 0}}, nullptr, "old directory"},
        {"negative old entry count", {{OldCount, -1}}, nullptr, "old directory"},
        {"too many old entries", {{OldCount, 8192}}, nullptr, "old directory"},
        {"original longer than the file", {{Length, fileLength + 100}}, nullptr, "original file"},
        {"original reaching the record", {{Length, recordAt + 1}}, nullptr, "original file"},
        {"negative original length", {{Length, -5}}, nullptr, "original file"},
        {"original shorter than a header", {{Length, 4}}, nullptr, "original file"},
        {"negative original start",
         {{Start, -12}, {Length, length + 12}},
         nullptr,
         "original file"},
        {"start and length overflowing",
         {{Start, 0x7FFFFFF0}, {Length, 0x7FFFFFF0}},
         nullptr,
         "original file"},
        {"stored WAD past the file", {{Inner, fileLength + 16}}, nullptr, "internal WAD"},
        {"stored WAD inside the original", {{Inner, 0}}, nullptr, "internal WAD"},
        {"negative stored WAD offset", {{Inner, -1}}, nullptr, "internal WAD"},
        {"negative stored WAD size", {{InnerSize, -100}}, nullptr, "internal WAD"},
        {"stored WAD size overflowing", {{InnerSize, 0x7FFFFFFF}}, nullptr, "internal WAD"},
        {"stored WAD shorter than a header", {{InnerSize, 4}}, nullptr, "internal WAD"},
        {"stored name leading up", {}, "../UP", "internal WAD name"},
        {"stored name with a backslash", {}, "..\\UP", "internal WAD name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the undamaged bytes, so only its own fields differ.
        Bytes damaged = changed;
        for (const auto& [offset, value] : c.values) {
            PutInt32(damaged, static_cast<std::size_t>(recordAt) + offset, value);
        }
        if (c.name != nullptr) {
            const std::string name(c.name);
            // All 8 name bytes are cleared first, so nothing of the old name is left after the
            // shorter one.
            std::fill_n(damaged.begin() + recordAt + InnerName, 8, 0);
            std::copy(name.begin(), name.end(), damaged.begin() + recordAt + InnerName);
        }
        WriteFileBytes(path, damaged);
        // Resetting the time lets any stamp written by the refused restore show.
        SetFileTime(path.c_str(), FileTime{OldTime, 0});
        const ChildResult restore = Restore(path);
        EXPECT_EQ(restore.exitCode, ExitFatal) << restore.err;
        EXPECT_EQ(restore.err,
                  Framed(std::string("Restoration infos are incorrect: ") + c.message));
        // Refusal must come before any write: the bytes and the time stay as the case left them.
        EXPECT_EQ(ReadFileBytes(path), damaged);
        EXPECT_EQ(GetFileTime(path.c_str()).seconds, OldTime);
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            files.push_back(entry.path().filename().string());
        }
        // The stored WAD was removed above, so any file besides main.wad would be one the refused
        // restore created.
        EXPECT_EQ(files, std::vector<std::string>{"main.wad"});
        // "../UP" would land in the parent of the test's directory, so the check looks there for a
        // name that escaped it.
        EXPECT_FALSE(fs::exists(dir.Path().parent_path() / "UP.WAD"));
    }
}

// Reads the modification time down to the nanosecond through st_mtim, where GetFileTime is checked
// only in seconds.
std::pair<time_t, long> ModificationTime(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    return {info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

// Every in-place command, undone by the program: the time stamp comes back to
// the nanosecond, as make and backup tools compare it.
TEST(RestoreTimeStamp, EveryChangeIsUndoneToTheNanosecond) {
    // Needs the installed game files and is skipped without them.
    if (!fs::exists(FREEDOOM_DIR "/freedoom1.wad")) {
        GTEST_SKIP() << "Freedoom is missing (Debian package freedoom)";
    }
    struct Case {
        std::vector<std::string> change;
        std::string changed;
    };
    // -merge changes the main WAD; -append and -join change the first PWAD they name.
    const Case cases[] = {
        {{"-merge", "MONSTER.WAD"}, "DOOM.WAD"},
        {{"-append", "MONSTER.WAD"}, "MONSTER.WAD"},
        {{"-join", "MONSTER.WAD", "TEXTURES.WAD"}, "MONSTER.WAD"},
    };
    const Files game = SmallGameFiles();
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change[0]);
        // Each case starts from fresh copies, since the case before changed and restored a file.
        PutBack(dir.Path(), game);
        const fs::path changed = dir.Path() / c.changed;
        const std::pair<time_t, long> old = {1234567890, 987654321};
        // The same stamp for access and modification, with a nonzero nanosecond part that a
        // seconds-only restore would lose.
        const timespec stamp[2] = {{old.first, old.second}, {old.first, old.second}};
        ASSERT_EQ(utimensat(AT_FDCWD, changed.c_str(), stamp, 0), 0);
        RunOptions options;
        options.workDir = dir.Path().string();
        const ChildResult change = RunLumpmix(c.change, options);
        ASSERT_EQ(change.exitCode, 0) << change.err;
        // The command must really change the time, or the final check would prove nothing.
        ASSERT_NE(ModificationTime(changed), old);
        // -restor is the command name as the help lists it.
        const ChildResult restore = RunLumpmix({"-restor", c.changed}, options);
        ASSERT_EQ(restore.exitCode, 0) << restore.err;
        EXPECT_EQ(ReadFileBytes(changed), game.at(c.changed).bytes);
        EXPECT_EQ(ModificationTime(changed), old);
    }
}

} // namespace
