/*
 * Checks the built-in version data. It covers the release-1.2 translation maps against a compact
 * run notation, the names per profile, the release and profile lists, the current-profile state,
 * and how table fields and text pointers are read and written. ParseRuns turns the notation into
 * runs, and ExpectRuns checks every table entry against them. TablesTest gives each test freshly
 * allocated tables and default profiles. It resets the profiles again afterwards, since the
 * current profile is shared between tests.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tables/game_tables.h"
#include "tables/game_version.h"
#include "tables/table_names.h"
#include "tables/translation_tables.h"
#include "tables/version_profile.h"

namespace {

// A run maps source entries from through fromEnd onto consecutive targets starting at to.
struct Run {
    int from, fromEnd, to;
};

// Parses "a-b>c-d; e>f" into runs (the notation the tables were entered from).
std::vector<Run> ParseRuns(const std::string& text) {
    std::vector<Run> runs;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ';')) {
        Run run{};
        char sep = 0;
        std::istringstream part(item);
        // The target end after the second '-' is never read; ExpectRuns derives each target from
        // to. For "2-3>1-2", from is 2, the '-' gives fromEnd 3, '>' precedes to 1, and "-2" is
        // left unread.
        part >> run.from;
        run.fromEnd = run.from;
        if (part.peek() == '-') {
            part >> sep >> run.fromEnd;
        }
        part >> sep >> run.to;
        runs.push_back(run);
    }
    return runs;
}

template <typename Table>
void ExpectRuns(const Table& table, const std::string& notation) {
    // Every entry must be claimed by some run, so the notation has to span the whole table; an
    // entry past the end stops the test.
    std::vector<bool> seen(table.size(), false);
    for (const Run& run : ParseRuns(notation)) {
        for (int n = run.from; n <= run.fromEnd; ++n) {
            ASSERT_LT(static_cast<std::size_t>(n), table.size());
            // Entry n must hold to + (n - from): for "4-6>12-14", entry 5 must hold 13.
            EXPECT_EQ(table[static_cast<std::size_t>(n)], run.to + (n - run.from)) << "entry " << n;
            seen[static_cast<std::size_t>(n)] = true;
        }
    }
    for (std::size_t n = 0; n < seen.size(); ++n) {
        EXPECT_TRUE(seen[n]) << "entry " << n << " not covered by a run";
    }
}

class TablesTest : public ::testing::Test {
  protected:
    // Profiles are reset first because other tests change the current profile and its offsets.
    void SetUp() override {
        ResetVersionProfiles();
        ASSERT_TRUE(AllocateGameTables(tables));
    }
    void TearDown() override { ResetVersionProfiles(); }
    GameTables tables;
};

} // namespace

TEST(TranslationTables, MatchTheirRuns) {
    ExpectRuns(ThingMap12, "0>0; 1>11; 2-3>1-2; 4-6>12-14; 7>18; 8>15; 9>19; 10>21; 11-13>30-32; "
                           "14>16; 15-17>33-35; 18-20>37-39; 21-41>41-61; 42-56>63-77; "
                           "57-102>81-126; 103>137");
    ExpectRuns(FrameMap12,
               "0-31>0-31; 32-89>49-106; 90-94>522-526; 95-117>107-129; 118-171>149-202; "
               "172-200>207-235; 201-228>442-469; 229-249>475-495; 250-263>502-515; "
               "264-285>527-548; 286-332>585-631; 333-359>674-700; 360-371>130-141; "
               "372-382>802-812; 383-423>816-856; 424-447>861-884; 448-511>886-949");
    ExpectRuns(SoundMap12, "0-3>0-3; 4-23>8-27; 24-38>31-45; 39-40>51-52; 41>55; 42>57; "
                           "43-53>59-69; 54-56>75-77; 57-62>81-86");
    ExpectRuns(SpriteMap12, "0-5>0-5; 6-18>7-19; 19>41; 20-25>20-25; 26-28>28-30; 29-30>39-40; "
                            "31>42; 32-33>44-45; 34>49; 35>26; 36-39>55-58; 40-53>60-73; "
                            "54-71>75-92; 72-104>94-126");
}

TEST(TranslationTables, LookupsStayInsideTheTables) {
    // The frame map has 512 entries, so 511 is its last index, and both 512 and -1 give no
    // mapping.
    EXPECT_EQ(MapFrame12(511), 949);
    EXPECT_EQ(MapFrame12(512), std::nullopt);
    EXPECT_EQ(MapFrame12(-1), std::nullopt);
    EXPECT_EQ(MapSound12(62), 86);
    EXPECT_EQ(MapSound12(63), std::nullopt);
    EXPECT_EQ(MapSprite12(104), 126);
    EXPECT_EQ(MapSprite12(105), std::nullopt);
    EXPECT_EQ(MapThing12(103), 137);
    EXPECT_EQ(MapThing12(104), std::nullopt);
}

TEST(NameTables, ThingSlotsAreNamedPerProfile) {
    EXPECT_STREQ(ThingSlotName(1, 1), "Trooper");
    EXPECT_STREQ(ThingSlotName(0, 1), "Imp");
    EXPECT_STREQ(ThingSlotName(0, 0), "Player");
    // In each profile the last thing slot is named Clipboard and the slot after it has no name, so
    // the names end where the profile's thing slots do.
    for (int profile = 0; profile < VersionProfileCount; ++profile) {
        const int last = DefaultVersionProfiles[static_cast<std::size_t>(profile)].thingSlots - 1;
        EXPECT_STREQ(ThingSlotName(profile, last), "Clipboard") << "profile " << profile;
        EXPECT_EQ(ThingSlotName(profile, last + 1), nullptr);
    }
    EXPECT_EQ(ThingSlotName(3, 0), nullptr);
    EXPECT_STREQ(ThingNames[137], "Clipboard");
    EXPECT_STREQ(ThingNames[11], "Imp");
    EXPECT_STREQ(ThingBitNames[27], "Color 2 (brown/red)");
    EXPECT_STREQ(ThingBitNames[31], "Unknown");
    EXPECT_STREQ(ThingFieldLabels[ThingField::respawnFrame], "Respawn frame:");
    EXPECT_STREQ(WeaponFieldLabels[WeaponField::firingFrame], "Firing frame:");
    EXPECT_STREQ(AmmoNames[5], "Unlimited");
}

TEST(VersionTables, ReleasesAndProfilesAgree) {
    for (const GameVersion& version : GameVersions) {
        EXPECT_EQ(GameVersionBySize(version.exeSize), &version);
        const VersionProfile& profile =
            DefaultVersionProfiles[static_cast<std::size_t>(version.profileIndex)];
        // Each profile's weapon table follows its 32-byte ammo tables.
        EXPECT_EQ(profile.weaponOffset, profile.ammoOffset + 32);
        // The thing slots allocated for the biggest profile hold every record.
        EXPECT_LE(profile.thingSlots, ThingSlotsAllocated);
        EXPECT_LE(profile.textSize, TextBytesAllocated);
    }
    EXPECT_EQ(GameVersionBySize(686993)->profileIndex, 1);
    EXPECT_EQ(GameVersionBySize(686993)->versionCode, 3);
    // Sizes match exactly: one byte more than a known release is unknown.
    EXPECT_EQ(GameVersionBySize(686994), nullptr);
}

TEST(VersionTables, CurrentProfileRejectsUnknownIndices) {
    ResetVersionProfiles();
    EXPECT_FALSE(SetCurrentProfileIndex(3));
    EXPECT_FALSE(SetCurrentProfileIndex(-1));
    EXPECT_EQ(CurrentProfileIndex(), 0);
    EXPECT_TRUE(SetCurrentProfileIndex(2));
    // ProfileForUpdate edits the working copy that CurrentProfile reads, and the defaults stay
    // untouched; the reset copies them back, giving profile 0's text offset.
    ProfileForUpdate(2).textOffset = 1234;
    EXPECT_EQ(CurrentProfile().textOffset, 1234);
    EXPECT_EQ(DefaultVersionProfiles[1].textOffset, 664104);
    ResetVersionProfiles();
    EXPECT_EQ(CurrentProfile().textOffset, 455700);
}

TEST_F(TablesTest, FieldsAreLittleEndianAndThingsSitInTheirStride) {
    // Hit points sit 8 bytes into a thing record, low byte first: 0x01020304 puts 0x04 at byte 8
    // and 0x01 at byte 11 of slot 1.
    SetThingValue(tables, 1, ThingField::hitPoints, 0x01020304);
    EXPECT_EQ(tables.things[THING_STRIDE + 8], 0x04);
    EXPECT_EQ(tables.things[THING_STRIDE + 11], 0x01);
    EXPECT_EQ(ThingValue(tables, 1, ThingField::hitPoints), 0x01020304);
    // Frame records are 28 bytes with the next frame 16 bytes in; -2 is stored in two's
    // complement, so its low byte is 0xFE.
    SetFrameValue(tables, 2, FrameField::nextFrame, -2);
    EXPECT_EQ(FrameValue(tables, 2, FrameField::nextFrame), -2);
    EXPECT_EQ(tables.frames[2 * 28 + 16], 0xFE);
    // Outside the allocation: nothing read or written.
    SetThingValue(tables, ThingSlotsAllocated, 0, 5);
    EXPECT_EQ(ThingValue(tables, ThingSlotsAllocated, 0), 0);
    EXPECT_EQ(ThingValue(tables, 0, ThingField::count), 0);
    EXPECT_EQ(WeaponValue(tables, -1, 0), 0);
}

TEST_F(TablesTest, PointersBecomeTextOffsets) {
    // Under profile 1 a pointer is the text offset plus 129044: pointer 129044 is offset 0, and
    // offset 8 is pointer 129052.
    SetCurrentProfileIndex(1);
    const std::string first = "PLAY";
    const std::string second = "a longer string";
    std::copy(first.begin(), first.end(), tables.text.begin());
    // The four-letter string takes an 8-byte slot, so the second string starts at 8; its 15
    // letters take 16 bytes, which puts a third string at 24.
    std::copy(second.begin(), second.end(), tables.text.begin() + TextSlotSize(first.size()));
    SetSpritePointer(tables, 0, 129044);
    EXPECT_EQ(PointerToTextOffset(SpritePointer(tables, 0)), 0);
    EXPECT_EQ(TextAtPointer(tables, SpritePointer(tables, 0)), "PLAY");
    EXPECT_EQ(TextOffsetToPointer(8), 129052);
    EXPECT_EQ(TextAt(tables, 8), second);
    EXPECT_EQ(TextStringOffset(tables, 0), 0);
    EXPECT_EQ(TextStringOffset(tables, 1), 8);
    EXPECT_EQ(TextStringOffset(tables, 2), 8 + 16);
    // Only the low 16 bits of an offset index the block; past the block is "".
    EXPECT_EQ(TextAt(tables, 0x10008), second);
    EXPECT_EQ(TextAt(tables, 30000), "");
    // A name running into the end of the block stops there.
    std::fill(tables.text.begin(), tables.text.end(), 'x');
    EXPECT_EQ(TextAt(tables, 22540 - 3), "xxx");
    EXPECT_EQ(TextStringOffset(tables, 100000), -1);
}
