#include <gtest/gtest.h>

#include "startup/run_editor.h"
#include "tables/exe_io.h"
#include "tables/game_tables.h"
#include "tables/game_version.h"
#include "tables/le_bytes.h"
#include "tables/version_profile.h"
#include "test_files.h"

namespace {

class ExeIoTest : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override { ASSERT_TRUE(ResetRun()); }
    void TearDown() override { ASSERT_TRUE(ResetRun()); }

    // Makes a stand-in executable of the release and makes it current.
    std::string OpenRelease(int versionCode) {
        const GameVersion& version = GameVersions[static_cast<std::size_t>(versionCode)];
        const std::string path = dir / "doom.exe";
        WriteStandInExe(path, static_cast<std::size_t>(version.exeSize));
        SetCurrentProfileIndex(version.profileIndex);
        SetCurrentVersionCode(versionCode);
        EXPECT_TRUE(OpenExecutable(path));
        return path;
    }

    static std::int32_t FileValue(std::size_t at) {
        return static_cast<std::int32_t>(StandInByte(at) | StandInByte(at + 1) << 8 |
                                         StandInByte(at + 2) << 16 |
                                         static_cast<std::uint32_t>(StandInByte(at + 3)) << 24);
    }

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
    const int lastRecord = profile.thingSlots - 2;
    EXPECT_EQ(ThingValue(Tables(), lastRecord, ThingField::bits),
              FileValue(thingAt(lastRecord, ThingField::bits)));
    EXPECT_EQ(ThingValue(Tables(), profile.thingSlots - 1, 0), 0) << "the clipboard slot";
    for (int slot = 0; slot < profile.thingSlots; ++slot) {
        if (profile.thingSize == 88) {
            ASSERT_EQ(ThingValue(Tables(), slot, ThingField::respawnFrame), 0) << slot;
        }
    }
    const auto at = [](std::int32_t offset, int index, int size) {
        return static_cast<std::size_t>(offset + index * size);
    };
    EXPECT_EQ(SoundValue(Tables(), profile.soundCount - 1, 8),
              FileValue(at(profile.soundOffset, profile.soundCount - 1, 36) + 32));
    EXPECT_EQ(FrameValue(Tables(), profile.frameCount - 1, FrameField::frameExtra2),
              FileValue(at(profile.frameOffset, profile.frameCount - 1, 28) + 24));
    EXPECT_EQ(SpritePointer(Tables(), profile.spriteCount - 1),
              FileValue(at(profile.spriteOffset, profile.spriteCount - 1, 4)));
    EXPECT_EQ(AmmoPerItem(Tables(), 3), FileValue(at(profile.ammoOffset, 7, 4)));
    EXPECT_EQ(WeaponValue(Tables(), profile.weaponCount - 1, WeaponField::firingFrame),
              FileValue(at(profile.weaponOffset, profile.weaponCount - 1, 24) + 20));
    EXPECT_EQ(Tables().text[static_cast<std::size_t>(profile.textSize - 1)],
              StandInByte(at(profile.textOffset, profile.textSize - 1, 1)));

    ASSERT_TRUE(WriteTables());
    EXPECT_EQ(ReadFileBytes(path), before);

    // A changed value reaches exactly its four bytes; profile 0 never writes
    // the respawn frame its records lack.
    SetThingValue(Tables(), 0, ThingField::hitPoints, 0x11223344);
    SetThingValue(Tables(), 0, ThingField::respawnFrame, 0x55667788);
    ASSERT_TRUE(WriteTables());
    std::vector<std::uint8_t> expected = before;
    WriteLe32(expected, thingAt(0, ThingField::hitPoints), 0x11223344);
    if (profile.thingSize == 92) {
        WriteLe32(expected, thingAt(0, ThingField::respawnFrame), 0x55667788);
    }
    EXPECT_EQ(ReadFileBytes(path), expected);
}

INSTANTIATE_TEST_SUITE_P(AllReleases, ExeIoTest, ::testing::Values(0, 1, 2, 3));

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

TEST_F(ExeIoTest, FailuresAreReported) {
    EXPECT_FALSE(LoadTables()) << "no executable open";
    EXPECT_FALSE(WriteTables());
    EXPECT_FALSE(OpenExecutable((dir / "missing.exe")));
    EXPECT_FALSE(ExecutableIsOpen());
    // A directory is no executable.
    EXPECT_FALSE(OpenExecutable(dir.Path().string()));
}

TEST_F(ExeIoTest, TablesOutsideTheFileAreNeitherReadNorWritten) {
    struct Case {
        std::int32_t VersionProfile::*offset;
        std::int32_t value;
        const char* key;
        std::int64_t bytes;
    };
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
        EXPECT_FALSE(TableOutsideExecutable(687001)) << "the release's own offsets fit";
        ProfileForUpdate(1).*c.offset = c.value;
        const std::optional<TablePlace> outside = TableOutsideExecutable(687001);
        ASSERT_TRUE(outside);
        EXPECT_STREQ(outside->key, c.key);
        EXPECT_EQ(outside->offset, c.value);
        EXPECT_EQ(outside->bytes, c.bytes);

        SetThingValue(Tables(), 0, 0, 12345);
        const GameTables before = Tables();
        EXPECT_FALSE(LoadTables());
        EXPECT_EQ(Tables().things, before.things) << "nothing read";
        EXPECT_EQ(Tables().text, before.text);
        EXPECT_FALSE(WriteTables());
        CloseExecutable();
        std::vector<std::uint8_t> expected(687001);
        for (std::size_t p = 0; p < expected.size(); ++p) {
            expected[p] = StandInByte(p);
        }
        EXPECT_EQ(ReadFileBytes(path), expected) << "nothing written, the size kept";
    }
    // Too small a file for the tables: nothing is read.
    ASSERT_TRUE(ResetRun());
    WriteStandInExe(dir / "small.exe", 1000);
    ASSERT_TRUE(OpenExecutable(dir / "small.exe"));
    const GameTables before = Tables();
    EXPECT_FALSE(LoadTables());
    EXPECT_EQ(Tables().things, before.things);
}
