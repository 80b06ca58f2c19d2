/*
 * Checks how the editor reads its game tables out of an executable and writes them back, on files
 * WriteStandInExe builds from the byte pattern StandInByte gives at each position. OpenRelease
 * writes a file of a release's size, selects that release's profile and version, and opens it.
 * LoadTables then fills Tables() from the profile's offsets, and WriteTables puts them back. The
 * tests compare whole files byte for byte with what FileValue reads from that pattern. They cover
 * moved, overlong and misplaced tables, files replaced or changed on disk, hard links, and
 * journals left by an interrupted write.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "startup/run_editor.h"
#include "tables/exe_io.h"
#include "tables/game_tables.h"
#include "tables/game_version.h"
#include "tables/le_bytes.h"
#include "tables/version_profile.h"
#include "test_files.h"

namespace {

// The parameter is a release's version code, which indexes GameVersions; the TEST_F tests use only
// the fixture's directory and reset.
class ExeIoTest : public ::testing::TestWithParam<int> {
  protected:
    // Resetting before and after keeps run-wide state (the open executable, profile offsets
    // changed through ProfileForUpdate, the tables) from passing between tests.
    void SetUp() override { ASSERT_TRUE(ResetRun()); }
    void TearDown() override { ASSERT_TRUE(ResetRun()); }

    // Makes a stand-in executable of the release and makes it current.
    std::string OpenRelease(int versionCode) {
        // The code indexes GameVersions directly, so only codes that table holds may be passed;
        // the file gets the release's exeSize so that its profile's offsets fall inside it.
        const GameVersion& version = GameVersions[static_cast<std::size_t>(versionCode)];
        const std::string path = dir / "doom.exe";
        WriteStandInExe(path, static_cast<std::size_t>(version.exeSize));
        SetCurrentProfileIndex(version.profileIndex);
        SetCurrentVersionCode(versionCode);
        EXPECT_TRUE(OpenExecutable(path));
        return path;
    }

    // Reads the 32-bit little-endian value of the pattern at byte `at`, so bytes 01 02 03 04 give
    // 0x04030201; the top byte is widened to unsigned before its 24-bit shift so a byte of 0x80 or
    // more is not shifted into int's sign bit.
    static std::int32_t FileValue(std::size_t at) {
        return static_cast<std::int32_t>(StandInByte(at) | StandInByte(at + 1) << 8 |
                                         StandInByte(at + 2) << 16 |
                                         static_cast<std::uint32_t>(StandInByte(at + 3)) << 24);
    }

    // Each fixture has its own directory, so the names used here never meet another test's files.
    TempDir dir;
};

} // namespace

TEST_P(ExeIoTest, LoadThenWriteLeavesTheExecutableUnchanged) {
    const std::string path = OpenRelease(GetParam());
    const std::vector<std::uint8_t> before = ReadFileBytes(path);
    const VersionProfile& profile = CurrentProfile();
    ASSERT_TRUE(LoadTables());

    // Each table holds the bytes at its offset; thing records sit in 92-byte slots.
    const auto thingAt = [&](int slot, int field) {
        return static_cast<std::size_t>(profile.thingOffset + slot * profile.thingSize + field * 4);
    };
    // The last slot is the clipboard and reads as 0, so the last record taken from the file is the
    // one before it.
    const int lastRecord = profile.thingSlots - 2;
    EXPECT_EQ(ThingValue(Tables(), lastRecord, ThingField::bits),
              FileValue(thingAt(lastRecord, ThingField::bits)));
    EXPECT_EQ(ThingValue(Tables(), profile.thingSlots - 1, 0), 0) << "the clipboard slot";
    for (int slot = 0; slot < profile.thingSlots; ++slot) {
        // 88-byte records hold no respawn frame on file, so every slot must read it as 0.
        if (profile.thingSize == 88) {
            ASSERT_EQ(ThingValue(Tables(), slot, ThingField::respawnFrame), 0) << slot;
        }
    }
    const auto at = [](std::int32_t offset, int index, int size) {
        return static_cast<std::size_t>(offset + index * size);
    };
    // Record layouts checked: sounds 36 bytes with field 8 at +32, frames 28 bytes with
    // frameExtra2 at +24, sprites one 4-byte pointer, weapons 24 bytes with firingFrame at +20,
    // and text one byte each.
    EXPECT_EQ(SoundValue(Tables(), profile.soundCount - 1, 8),
              FileValue(at(profile.soundOffset, profile.soundCount - 1, 36) + 32));
    EXPECT_EQ(FrameValue(Tables(), profile.frameCount - 1, FrameField::frameExtra2),
              FileValue(at(profile.frameOffset, profile.frameCount - 1, 28) + 24));
    EXPECT_EQ(SpritePointer(Tables(), profile.spriteCount - 1),
              FileValue(at(profile.spriteOffset, profile.spriteCount - 1, 4)));
    // AmmoPerItem 3 is read from the ammo table's 4-byte word 7, bytes 28..31 of the table.
    EXPECT_EQ(AmmoPerItem(Tables(), 3), FileValue(at(profile.ammoOffset, 7, 4)));
    EXPECT_EQ(WeaponValue(Tables(), profile.weaponCount - 1, WeaponField::firingFrame),
              FileValue(at(profile.weaponOffset, profile.weaponCount - 1, 24) + 20));
    EXPECT_EQ(Tables().text[static_cast<std::size_t>(profile.textSize - 1)],
              StandInByte(at(profile.textOffset, profile.textSize - 1, 1)));

    // Writing tables that were only loaded must give back the file byte for byte.
    ASSERT_TRUE(WriteTables());
    EXPECT_EQ(ReadFileBytes(path), before);

    // A changed value reaches exactly its four bytes; profile 0 never writes
    // the respawn frame its records lack.
    SetThingValue(Tables(), 0, ThingField::hitPoints, 0x11223344);
    // This is set even where the profile's records lack the field, so the write must drop it.
    SetThingValue(Tables(), 0, ThingField::respawnFrame, 0x55667788);
    ASSERT_TRUE(WriteTables());
    std::vector<std::uint8_t> expected = before;
    WriteLe32(expected, thingAt(0, ThingField::hitPoints), 0x11223344);
    if (profile.thingSize == 92) {
        WriteLe32(expected, thingAt(0, ThingField::respawnFrame), 0x55667788);
    }
    EXPECT_EQ(ReadFileBytes(path), expected);
}

// Runs each parameterised test once for each of the version codes 0 to 3.
INSTANTIATE_TEST_SUITE_P(AllReleases, ExeIoTest, ::testing::Values(0, 1, 2, 3));

// Moves profile 1's thing table to byte 1000. The sound table is still read at its own offset, and
// writing thing 0's field 0 changes only bytes 1000..1003.
TEST_F(ExeIoTest, AConfiguredOffsetMovesOnlyItsTable) {
    SetCurrentProfileIndex(1);
    const std::int32_t movedThings = 1000;
    ProfileForUpdate(1).thingOffset = movedThings;
    const std::string path = OpenRelease(1);
    ASSERT_TRUE(LoadTables());
    EXPECT_EQ(ThingValue(Tables(), 0, 0), FileValue(movedThings));
    EXPECT_EQ(SoundValue(Tables(), 0, 0), FileValue(618964));
    const std::vector<std::uint8_t> before = ReadFileBytes(path);
    SetThingValue(Tables(), 0, 0, 0);
    ASSERT_TRUE(WriteTables());
    std::vector<std::uint8_t> expected = before;
    WriteLe32(expected, movedThings, 0);
    EXPECT_EQ(ReadFileBytes(path), expected);
}

// Loading and writing fail with nothing open. A missing path and a directory both fail to open and
// leave nothing open.
TEST_F(ExeIoTest, FailuresAreReported) {
    EXPECT_FALSE(LoadTables()) << "no executable open";
    EXPECT_FALSE(WriteTables());
    EXPECT_FALSE(OpenExecutable((dir / "missing.exe")));
    EXPECT_FALSE(ExecutableIsOpen());
    // A directory is no executable.
    EXPECT_FALSE(OpenExecutable(dir.Path().string()));
}

TEST_F(ExeIoTest, TablesOutsideTheFileAreNeitherReadNorWritten) {
    // A member pointer picks which profile offset a case moves, so one loop covers every table.
    // `bytes` is that table's length as TableOutsideExecutable reports it.
    struct Case {
        std::int32_t VersionProfile::*offset;
        std::int32_t value;
        const char* key;
        std::int64_t bytes;
    };
    // Each offset makes its table end past the 687001-byte file: 686900 plus 12604; a far offset
    // and a negative one; text at 664462 running one byte over (664462 + 22540 = 687002); ammo one
    // byte over the same way; and a weapon offset at the top of the int32 range, where offset plus
    // length no longer fits in 32 bits.
    const Case cases[] = {
        {&VersionProfile::thingOffset, 686900, "thingoff", 12604},
        {&VersionProfile::thingOffset, 99999999, "thingoff", 12604},
        {&VersionProfile::thingOffset, -1, "thingoff", 12604},
        {&VersionProfile::textOffset, 687001 - 22539, "textoff", 22540},
        {&VersionProfile::ammoOffset, 687001 - 31, "ammooff", 32},
        {&VersionProfile::weaponOffset, 2147483647, "weaponoff", 216},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.value));
        ASSERT_TRUE(ResetRun());
        const std::string path = OpenRelease(1);
        // This check comes before the offset moves, so a failure here points at the release's own
        // profile and not at the case.
        EXPECT_FALSE(TableOutsideExecutable(687001)) << "the release's own offsets fit";
        ProfileForUpdate(1).*c.offset = c.value;
        const std::optional<TablePlace> outside = TableOutsideExecutable(687001);
        ASSERT_TRUE(outside);
        EXPECT_STREQ(outside->key, c.key);
        EXPECT_EQ(outside->offset, c.value);
        EXPECT_EQ(outside->bytes, c.bytes);

        // A value is set in memory first, so a load that read anything would show up as a change
        // to the things.
        SetThingValue(Tables(), 0, 0, 12345);
        const GameTables before = Tables();
        EXPECT_FALSE(LoadTables());
        EXPECT_EQ(Tables().things, before.things) << "nothing read";
        EXPECT_EQ(Tables().text, before.text);
        EXPECT_FALSE(WriteTables());
        CloseExecutable();
        // The file must still be the 687001 bytes of the original pattern: nothing written and
        // nothing added.
        std::vector<std::uint8_t> expected(687001);
        for (std::size_t p = 0; p < expected.size(); ++p) {
            expected[p] = StandInByte(p);
        }
        EXPECT_EQ(ReadFileBytes(path), expected) << "nothing written, the size kept";
    }
    // Too small a file for the tables: nothing is read.
    ASSERT_TRUE(ResetRun());
    // A 1000-byte file is too short for the tables, so the load refuses instead of reading part of
    // them.
    WriteStandInExe(dir / "small.exe", 1000);
    ASSERT_TRUE(OpenExecutable(dir / "small.exe"));
    const GameTables before = Tables();
    EXPECT_FALSE(LoadTables());
    EXPECT_EQ(Tables().things, before.things);
}

namespace {

// What another program does when it writes the executable: a new file with
// `hitPoints` in thing 0, renamed over the old one.
void ReplaceByRename(const std::string& path, std::int32_t hitPoints) {
    // thingOffset + 8 is thing 0's hitPoints, the field ThingValue reads back after a reload.
    std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    WriteLe32(bytes, static_cast<std::size_t>(CurrentProfile().thingOffset + 8), hitPoints);
    WriteFileBytes(path + ".other", bytes);
    // Renaming puts a different file under the same path, which ExecutableChangedOnDisk has to
    // notice.
    std::filesystem::rename(path + ".other", path);
}

} // namespace

// Another program renamed its file over the executable: the change is seen,
// "u" reads the file on disk now, and a write keeps the bytes around the
// tables as that file has them.
TEST_F(ExeIoTest, AFileRenamedOverTheExecutableIsSeenAndReadAgain) {
    const std::string path = OpenRelease(1);
    ASSERT_TRUE(LoadTables());
    EXPECT_FALSE(ExecutableChangedOnDisk());
    ReplaceByRename(path, 777);
    EXPECT_TRUE(ExecutableChangedOnDisk());
    // Reloading takes in the new 777 and tracks the renamed file, so it no longer counts as
    // changed.
    ASSERT_TRUE(ReloadTables());
    EXPECT_EQ(ThingValue(Tables(), 0, ThingField::hitPoints), 777);
    EXPECT_FALSE(ExecutableChangedOnDisk());

    ReplaceByRename(path, 888);
    std::vector<std::uint8_t> outside = ReadFileBytes(path);
    outside[0] ^= 0xFF; // a byte outside every table, changed by the other program too
    WriteFileBytes(path + ".other", outside);
    std::filesystem::rename(path + ".other", path);
    // Memory still holds 777 from the reload. The write puts 777 back over the file's 888 and
    // writes speed at +60, and it keeps the flipped byte 0 as the new file has it.
    SetThingValue(Tables(), 0, ThingField::speed, 5);
    ASSERT_TRUE(WriteTables());
    // After its own write the editor tracks the file it wrote, so it does not report that write as
    // a change on disk.
    EXPECT_FALSE(ExecutableChangedOnDisk());
    std::vector<std::uint8_t> expected = outside;
    WriteLe32(expected, static_cast<std::size_t>(CurrentProfile().thingOffset + 8), 777);
    WriteLe32(expected, static_cast<std::size_t>(CurrentProfile().thingOffset + 60), 5);
    EXPECT_EQ(ReadFileBytes(path), expected);

    // Changed where it lies (same file, another time), or gone.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) -
                                               std::chrono::seconds(10));
    // Only the modification time differs here, and that alone counts as a change.
    EXPECT_TRUE(ExecutableChangedOnDisk());
    ASSERT_TRUE(ReloadTables());
    std::filesystem::remove(path);
    EXPECT_TRUE(ExecutableChangedOnDisk());
    SetThingValue(Tables(), 0, ThingField::hitPoints, 1);
    // With the file gone the reload fails, and the edited tables stay in place.
    EXPECT_FALSE(ReloadTables());
    EXPECT_EQ(ThingValue(Tables(), 0, ThingField::hitPoints), 1)
        << "a failed reload keeps the tables";
}

// Every name of an executable with several sees the new tables, and no
// journal stays behind; a journal left by an interrupted write is completed
// at the next opening.
TEST_F(ExeIoTest, EveryNameOfTheExecutableSeesTheNewTables) {
    const std::string path = OpenRelease(1);
    const std::string other = dir / "copy.exe";
    // A second name for the same file, so the test can see whether a write keeps both names on one
    // file.
    std::filesystem::create_hard_link(path, other);
    ASSERT_TRUE(LoadTables());
    std::vector<std::uint8_t> expected = ReadFileBytes(path);
    SetThingValue(Tables(), 0, ThingField::hitPoints, 4321);
    ASSERT_TRUE(WriteTables());
    WriteLe32(expected, static_cast<std::size_t>(CurrentProfile().thingOffset + 8), 4321);
    EXPECT_EQ(ReadFileBytes(path), expected);
    EXPECT_TRUE(std::filesystem::equivalent(path, other));
    EXPECT_EQ(std::filesystem::hard_link_count(path), 2u);
    EXPECT_FALSE(ExecutableChangedOnDisk());
    std::vector<std::string> names;
    // The directory must hold only the two names, so a completed write leaves no journal or
    // temporary file behind.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"copy.exe", "doom.exe"}));

    // A write interrupted after its journal was complete.
    CloseExecutable();
    // A journal holding the whole file with 99 in thing 0's hitPoints, as a write interrupted
    // after the journal was complete would leave it.
    WriteLe32(expected, static_cast<std::size_t>(CurrentProfile().thingOffset + 8), 99);
    WriteFileBytes(path + ".quandrel-journal", expected);
    // Opening the other name leaves the journal kept under doom.exe's name untouched.
    ASSERT_TRUE(OpenExecutable(other));
    EXPECT_TRUE(std::filesystem::exists(path + ".quandrel-journal")) << "another name's journal";
    // Opening doom.exe applies its journal and removes it; because of the hard link, copy.exe then
    // shows the applied bytes.
    ASSERT_TRUE(OpenExecutable(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".quandrel-journal"));
    EXPECT_EQ(ReadFileBytes(other), expected);
}
