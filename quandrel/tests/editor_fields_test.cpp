/*
 * Checks how the editor's field setters turn a typed number into the value the tables store, and
 * how the name and string lookups read those tables back. Each test starts the fixture and points
 * one editor's screen view at an item (itemIndex) and a row or column (fieldNumber). It then calls
 * the setter, which takes its target from that view rather than from arguments. Things store width
 * and height shifted left by 16, and speed too when bit 10 is set, except on thing 0. Frames keep
 * a bright mark in bit 15 of the sub-number, sound and sprite names are text offsets plus the
 * profile's text base, and the lookups give "none" for item 0 and "ERROR" for anything outside its
 * table.
 */
#include <gtest/gtest.h>

#include "editor/field_setters.h"
#include "editor_fixture.h"
#include "screen/editor_state.h"
#include "screen/item_names.h"
#include "tables/game_tables.h"
#include "tables/table_names.h"
#include "tables/version_profile.h"

namespace {

// Row numbers are 1-based, so row r's expected label sits at labels[r - 1]. Rows 0 and 24, one
// past each end of the 23 rows, map to -1.
TEST(ThingRowMap, RowsNameTheFieldsTheirLabelsSay) {
    const char* const labels[ThingFieldRows] = {"Thing ID#:",
                                                "Hit points:",
                                                "Speed:",
                                                "Width:",
                                                "Height:",
                                                "Missile damage:",
                                                "Reaction time:",
                                                "Pain chance:",
                                                "Mass:",
                                                "Bits:",
                                                "Alert sound:",
                                                "Attack sound:",
                                                "Pain sound:",
                                                "Death sound:",
                                                "Action sound:",
                                                "First normal frame:",
                                                "First moving frame:",
                                                "Injury frame:",
                                                "Close attack frame:",
                                                "Far attack frame:",
                                                "Death frame:",
                                                "Exploding frame:",
                                                "Respawn frame:"};
    for (int row = 1; row <= ThingFieldRows; ++row) {
        EXPECT_STREQ(ThingFieldLabels[ThingRowField(row)], labels[row - 1]) << row;
    }
    EXPECT_EQ(ThingRowField(0), -1);
    EXPECT_EQ(ThingRowField(24), -1);
}

// One SetThingField case: the thing and row to edit, the bits value written first (the stored
// speed depends on it), the number typed, and the 32-bit value expected in the table.
struct ThingSetCase {
    const char* what;
    int thing;
    int row;
    int32_t bits;
    int32_t typed;
    int32_t stored;
};

TEST(SetThingField, StoresFixedPointWhereTheRuleSays) {
    // Worked values: width 20 becomes 20 << 16 = 1310720. 0x12345 keeps only its low 16 bits,
    // 0x2345, before the shift. A speed of 10 with bit 10 set becomes 10 << 16 = 655360 except on
    // thing 0. Every other field stores the typed value unchanged.
    const ThingSetCase cases[] = {
        {"width", 5, 4, 0, 20, 20 << 16},
        {"height, negative", 5, 5, 0, -3, static_cast<int32_t>(0xFFFD0000u)},
        {"width loses the upper bits", 5, 4, 0, 0x12345, 0x23450000},
        {"speed of a cliff walker", 5, 3, 1 << 10, 10, 655360},
        {"speed of the player", 0, 3, 1 << 10, 10, 10},
        {"speed without bit 10", 5, 3, 0, 10, 10},
        {"hit points", 5, 2, 0, 250, 250},
        {"bits", 5, 10, 0, -1, -1},
        {"respawn frame", 5, 23, 0, 77, 77},
    };
    for (const ThingSetCase& c : cases) {
        // Each case restarts the fixture, so one case's bits or field values cannot carry into the
        // next.
        StartEditorFixture(1, "");
        // Bits is written before the edit because SetThingField decides from it whether speed is
        // shifted.
        SetThingValue(Tables(), c.thing, ThingField::bits, c.bits);
        ScreenView& view = EditorView(ScreenId::ThingEditor);
        view.itemIndex = static_cast<int16_t>(c.thing);
        view.fieldNumber = static_cast<int16_t>(c.row);
        SetThingField(c.typed);
        const int field = ThingRowField(c.row);
        EXPECT_EQ(ThingValue(Tables(), c.thing, field), c.stored) << c.what;
        // For width, and for a speed that was shifted, the editor shows the stored value back in
        // typed units. A typed 0x12345 therefore reads back as 0x2345, since its upper bits were
        // lost on the way in.
        if (field == ThingField::width || (field == ThingField::speed && c.stored != c.typed)) {
            EXPECT_EQ(ThingShownValue(c.thing, field), c.typed & 0xFFFF) << c.what;
        }
    }
}

TEST(ThingSpeed, BitTenChangesHowItIsShownNotWhatIsStored) {
    StartEditorFixture(1, "");
    // Both things hold 655360, which is 10 << 16, so a view that undoes the shift reads 10.
    SetThingValue(Tables(), 5, ThingField::speed, 655360);
    SetThingValue(Tables(), 0, ThingField::speed, 655360);
    EXPECT_EQ(ThingShownValue(5, ThingField::speed), 655360);
    EXPECT_EQ(ThingListSpeed(5), 0); // the lower 16 bits
    EditorView(ScreenId::ThingEditor).itemIndex = 5;
    // Toggling bit 10 on thing 5 leaves the stored speed alone. Only the shown and listed values
    // change, to 655360 >> 16 = 10.
    ToggleThingBit(10);
    EXPECT_EQ(ThingValue(Tables(), 5, ThingField::speed), 655360);
    EXPECT_EQ(ThingShownValue(5, ThingField::speed), 10);
    EXPECT_EQ(ThingListSpeed(5), 10);
    // Thing 0 keeps showing the raw value even with bit 10 set, so its list speed stays the low 16
    // bits, 0.
    SetThingValue(Tables(), 0, ThingField::bits, 1 << 10);
    EXPECT_EQ(ThingShownValue(0, ThingField::speed), 655360);
    EXPECT_EQ(ThingListSpeed(0), 0);
}

TEST(ToggleThingBit, FlipsOneBitEachTime) {
    StartEditorFixture(1, "");
    EditorView(ScreenId::ThingEditor).itemIndex = 3;
    SetThingValue(Tables(), 3, ThingField::bits, 0);
    // Each toggle flips exactly one bit: 0 becomes 0x10000 (65536), then 0x80010000 once bit 31
    // flips, then 0x80000000 once bit 16 flips back.
    ToggleThingBit(16);
    EXPECT_EQ(ThingValue(Tables(), 3, ThingField::bits), 65536);
    ToggleThingBit(31);
    EXPECT_EQ(ThingValue(Tables(), 3, ThingField::bits), static_cast<int32_t>(0x80010000u));
    ToggleThingBit(16);
    EXPECT_EQ(ThingValue(Tables(), 3, ThingField::bits), static_cast<int32_t>(0x80000000u));
}

TEST(SetFrameField, SubNumberKeepsTheBrightMark) {
    StartEditorFixture(1, "");
    ScreenView& view = EditorView(ScreenId::FrameEditor);
    view.itemIndex = 9;
    // Frame 9 starts bright with sub-number 1. Field 2 is the sub-number column.
    SetFrameValue(Tables(), 9, FrameField::spriteSubNumber, 0x8001);
    view.fieldNumber = 2;
    // While the mark is set, the typed value is stored with bit 15 flipped. So 3 becomes 0x8003,
    // and a typed 0x8003 becomes 3, which clears the mark.
    SetFrameField(3);
    EXPECT_EQ(FrameValue(Tables(), 9, FrameField::spriteSubNumber), 0x8003);
    SetFrameField(0x8003); // typed in hexadecimal: the mark goes
    EXPECT_EQ(FrameValue(Tables(), 9, FrameField::spriteSubNumber), 3);
    SetFrameField(5); // not bright now: stored as typed
    EXPECT_EQ(FrameValue(Tables(), 9, FrameField::spriteSubNumber), 5);
    // The toggle sets bit 15 again over the stored 5, giving 0x8005.
    ToggleFrameBright();
    EXPECT_EQ(FrameValue(Tables(), 9, FrameField::spriteSubNumber), 0x8005);

    // Columns 1, 4, 5 and 6 store the typed number as is, negatives included. Each gets a
    // different value (-1235, -1238, -1239, -1240), so a write to the wrong field would show up.
    const struct {
        int column;
        int field;
    } columns[] = {{1, FrameField::spriteNumber},
                   {4, FrameField::nextFrame},
                   {5, FrameField::duration},
                   {6, FrameField::codePointer}};
    for (const auto& c : columns) {
        view.fieldNumber = static_cast<int16_t>(c.column);
        SetFrameField(-1234 - c.column);
        EXPECT_EQ(FrameValue(Tables(), 9, c.field), -1234 - c.column) << c.column;
    }
    view.fieldNumber = 3; // the bright mark is toggled, never typed
    SetFrameField(0);
    EXPECT_EQ(FrameValue(Tables(), 9, FrameField::spriteSubNumber), 0x8005);
}

TEST(SetSoundField, TextOffsetsBecomePointersOfTheProfile) {
    // Row 1 stores the typed text offset plus the profile's text base. Profile 1's base is 129044,
    // so 100 becomes 129144; profile 0's base is 0, so 100 stays 100. Rows 2 and 3 store the
    // number as typed.
    for (const auto& [profile, stored] : {std::pair{1, 129144}, std::pair{0, 100}}) {
        StartEditorFixture(profile, "");
        ScreenView& view = EditorView(ScreenId::SoundEditor);
        view.itemIndex = 4;
        view.fieldNumber = 1;
        SetSoundField(100);
        EXPECT_EQ(SoundValue(Tables(), 4, SoundField::namePointer), stored) << profile;
        view.fieldNumber = 2;
        SetSoundField(1);
        EXPECT_EQ(SoundValue(Tables(), 4, SoundField::zeroOne), 1);
        view.fieldNumber = 3;
        SetSoundField(-9);
        EXPECT_EQ(SoundValue(Tables(), 4, SoundField::value), -9);
    }
}

TEST(SetSpriteOffset, StoresOffsetPlusTextBase) {
    StartEditorFixture(1, "");
    EditorView(ScreenId::SpriteEditor).itemIndex = 7;
    // The pointer is offset plus text base, 129044 + 16. Offset 16 is the fixture's slot for
    // sprite 2 (2 * 8), so the name read back is sprite 2's.
    SetSpriteOffset(16);
    EXPECT_EQ(SpritePointer(Tables(), 7), 129044 + 16);
    EXPECT_EQ(SpriteName(7), FixtureSpriteName(2));
}

TEST(SetWeaponField, AmmoRowsShareTheAmmoArrays) {
    StartEditorFixture(1, "");
    // Weapons 1 and 5 both use ammo type 0 in the fixture.
    ASSERT_EQ(WeaponValue(Tables(), 1, WeaponField::ammoType), 0);
    ASSERT_EQ(WeaponValue(Tables(), 5, WeaponField::ammoType), 0);
    ScreenView& view = EditorView(ScreenId::WeaponEditor);
    // Rows 2 and 3 write the arrays of weapon 1's ammo type, 0, so the change also shows on weapon
    // 5. Row 7 is a field of the weapon itself.
    view.itemIndex = 1;
    view.fieldNumber = 2;
    SetWeaponField(400);
    EXPECT_EQ(MaxAmmo(Tables(), 0), 400);
    view.fieldNumber = 3;
    SetWeaponField(25);
    EXPECT_EQ(AmmoPerItem(Tables(), 0), 25);
    view.fieldNumber = 7;
    SetWeaponField(99);
    EXPECT_EQ(WeaponValue(Tables(), 1, WeaponField::shootingFrame), 99);

    view.fieldNumber = 1;
    // Type 5 has no arrays. The fixture's max ammo values are 200 + a, so a 7 in any of them would
    // mean row 2 wrote through.
    SetWeaponField(5);
    EXPECT_EQ(WeaponValue(Tables(), 1, WeaponField::ammoType), 5);
    EXPECT_FALSE(WeaponHasAmmoArrays(1));
    view.fieldNumber = 2;
    SetWeaponField(7); // no ammo array for "Unlimited": nothing stored anywhere
    for (int a = 0; a < 4; ++a) {
        EXPECT_NE(MaxAmmo(Tables(), a), 7) << a;
    }
}

TEST(SetWeaponField, AmmoRowsShowingNotApplicableTakeNoValue) {
    StartEditorFixture(1, "");
    ScreenView& view = EditorView(ScreenId::WeaponEditor);
    view.itemIndex = 1;
    // Ammo types whose low 16 bits would index the arrays, and the named ones beyond them.
    for (const std::int32_t ammoType : {0x10001, -65536, 0x7FFF0003, 4, 5, -1}) {
        SCOPED_TRACE(ammoType);
        // The low 16 bits of 0x10001, -65536 and 0x7FFF0003 are 1, 0 and 3, all valid indexes. The
        // full values are still out of range, so both rows must refuse them.
        SetWeaponValue(Tables(), 1, WeaponField::ammoType, ammoType);
        // A whole copy of the tables, so both arrays can be compared entire after the refused
        // edits.
        const GameTables before = Tables();
        EXPECT_FALSE(WeaponHasAmmoArrays(1));
        for (int row : {2, 3}) {
            view.fieldNumber = row;
            SetWeaponField(777);
        }
        EXPECT_EQ(Tables().maxAmmo, before.maxAmmo);
        EXPECT_EQ(Tables().ammoPerItem, before.ammoPerItem);
    }
}

TEST(ItemNames, NamesFollowTheNumbersAndStayInsideTheTables) {
    StartEditorFixture(1, "");
    const VersionProfile& profile = CurrentProfile();
    // Frame 7 is bright with sub-number 2. Its name is sprite 7's name plus 'C' ('A' + 2), with no
    // sign of the mark.
    SetFrameValue(Tables(), 7, FrameField::spriteSubNumber, 0x8002);
    // Frames 8 and 9 get sprite numbers one past each end of the sprite table.
    SetFrameValue(Tables(), 8, FrameField::spriteNumber, profile.spriteCount);
    SetFrameValue(Tables(), 9, FrameField::spriteNumber, -1);
    // Sprite 10's pointer is the block's end and sprite 11's lies 4 bytes before the block. Sprite
    // 12's is the block start itself, which holds sprite 0's name.
    SetSpritePointer(Tables(), 10, TextOffsetToPointer(profile.textSize));
    SetSpritePointer(Tables(), 11, TextOffsetToPointer(-4));
    SetSpritePointer(Tables(), 12, profile.textBase);
    struct NameCase {
        const char* what;
        std::string name;
        std::string expected;
    };
    // The fixture gives frame f sprite f % spriteCount and letter 'A' + f % 4. Sound numbers are
    // 1-based, so soundCount is the last valid one and 0 means none.
    const NameCase cases[] = {
        {"frame 0", FrameName(0), "none"},
        {"bright frame", FrameName(7), FixtureSpriteName(7) + "C"},
        {"last frame", FrameName(profile.frameCount - 1),
         FixtureSpriteName((profile.frameCount - 1) % profile.spriteCount) +
             static_cast<char>('A' + (profile.frameCount - 1) % 4)},
        {"frame past the table", FrameName(profile.frameCount), "ERROR"},
        {"negative frame", FrameName(-1), "ERROR"},
        {"frame of a sprite past the table", FrameName(8), "ERROR"},
        {"frame of a negative sprite", FrameName(9), "ERROR"},
        {"sound 0", SoundName(0), "none"},
        {"sound 1", SoundName(1), FixtureSoundName(1)},
        {"last sound", SoundName(profile.soundCount), FixtureSoundName(profile.soundCount)},
        {"sound past the table", SoundName(profile.soundCount + 1), "ERROR"},
        {"negative sound", SoundName(-1), "ERROR"},
        {"sprite past the table", SpriteName(profile.spriteCount), "ERROR"},
        {"sprite at the block's end", SpriteName(10), "ERROR"},
        {"sprite before the block", SpriteName(11), "ERROR"},
        {"sprite at textBase", SpriteName(12), FixtureSpriteName(0)},
        {"thing 0", ThingName(0), "Player"},
        {"clipboard", ThingName(profile.thingSlots - 1), "Clipboard"},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(c.name, c.expected) << c.what;
    }
}

TEST(ItemNames, ProfileZeroNamesThingsThroughItsMap) {
    StartEditorFixture(0, "");
    // Under profile 0, thing numbers are named through a different map, so thing 1 is "Imp". The
    // final slot is the clipboard there as well.
    EXPECT_EQ(ThingName(1), "Imp");
    EXPECT_EQ(ThingName(CurrentProfile().thingSlots - 1), "Clipboard");
}

TEST(StringIndexAt, WalksTheBlockWithoutLeavingIt) {
    StartEditorFixture(1, "");
    const VersionProfile& profile = CurrentProfile();
    const int32_t base = profile.textBase;
    // The fixture's names take 8-byte slots; the rest of the block is empty
    // strings of 4 bytes each.
    const int names = profile.spriteCount + profile.soundCount;
    struct WalkCase {
        int32_t pointer;
        int expected;
    };
    // Worked offsets: string 1's slot runs from 8 to 15, so 12 still gives 1. The first empty
    // string starts at names * 8, and the next one 4 bytes later. A pointer at the block's end or
    // before its start gives -1.
    const WalkCase cases[] = {
        {base, 0},
        {base + 8, 1},
        {base + 12, 1}, // inside string 1's slot
        {base + names * 8, names},
        {base + names * 8 + 4, names + 1},
        {base + 0x10000 + 8, 1}, // only the low 16 bits count
        {base + profile.textSize, -1},
        {base - 4, -1},
    };
    for (const WalkCase& c : cases) {
        EXPECT_EQ(StringIndexAt(c.pointer), c.expected) << c.pointer - base;
    }
    // The walk ends after textStringCount strings even inside the block.
    const int lastStart = names * 8 + (profile.textStringCount - 1 - names) * 4;
    // The last counted string starts after names 8-byte slots and textStringCount - 1 - names
    // 4-byte ones. One slot further is still inside the block, but past the count.
    EXPECT_EQ(StringIndexAt(base + lastStart), profile.textStringCount - 1);
    EXPECT_EQ(StringIndexAt(base + lastStart + 4), -1);
}

} // namespace
