#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

#include "editor/editor_loop.h"
#include "editor_fixture.h"
#include "patch/patch_file.h"
#include "platform/console/video.h"
#include "platform/frontends/headless.h"
#include "screen/prompts.h"
#include "screen/screen.h"
#include "settings/editor_settings.h"
#include "tables/game_tables.h"
#include "tables/version_profile.h"
#include "test_files.h"

namespace {

// A string of the fixture's text block that the tests change: the fixture
// keeps the block's end empty, so strings placed there change no name.
constexpr int PatchedTextOffset = 4000;
constexpr int UserTextOffset = 4100;

void PlaceString(int offset, const std::string& text) {
    std::copy(text.begin(), text.end(), Tables().text.begin() + offset);
    Tables().text[static_cast<std::size_t>(offset) + text.size()] = 0;
}

void Save(const std::string& name) {
    const Outcome saved = SavePatch(name, Overwrite::Yes);
    ASSERT_EQ(saved.kind, OutcomeKind::Ok) << saved.message;
}

void Load(const std::string& name) {
    const Outcome loaded = LoadPatch(name, PatchCaller::Editor);
    ASSERT_EQ(loaded.kind, OutcomeKind::Ok) << loaded.message;
}

// The editor on the fixture's tables (profile 1, Doom 1.666) with its patch
// directory in `dir`. The fixture's tables are the game's: "normal16.qvr"
// holds them, and "mod.qvr" a few changes of its own. The tables are then
// back at the game's values with the user's edits on top.
void StartMerge(const TempDir& dir, std::string_view script) {
    StartEditorFixture(1, script);
    ASSERT_TRUE(SetCurrentVersionCode(1));
    Settings().patchdir = dir.Path().string();
    VideoSetMode(VideoText50);
    FillScreen(BackgroundAttr, BackgroundChar);
    PlaceString(PatchedTextOffset, "game text");
    PlaceString(UserTextOffset, "more game text");
    Save("normal16.qvr");

    GameTables& tables = Tables();
    SetThingValue(tables, 5, ThingField::hitPoints, 999);
    SetThingValue(tables, 7, ThingField::respawnFrame, 12);
    SetFrameValue(tables, 3, FrameField::duration, 77);
    SetSoundValue(tables, 2, SoundField::value, 5);
    SetSpritePointer(tables, 4, TextOffsetToPointer(FixtureSpriteOffset(9)));
    SetMaxAmmo(tables, 1, 400);
    SetAmmoPerItem(tables, 2, 40);
    SetWeaponValue(tables, 8, WeaponField::firingFrame, 300);
    PlaceString(PatchedTextOffset, "mod text!");
    Save("mod.qvr");

    Load("normal16.qvr");
    SetThingValue(tables, 5, ThingField::mass, 555);
    SetThingValue(tables, 6, ThingField::hitPoints, 444);
    SetFrameValue(tables, 3, FrameField::duration, 11); // the patch changes it too
    SetMaxAmmo(tables, 2, 600);
    PlaceString(UserTextOffset, "user's own text");
}

struct MergeResult {
    Outcome result;
    std::string screen; // what was shown when the last key was pressed
    uint8_t attr;       // in what colour
};

MergeResult RunMerge() {
    Outcome result = MergePatch();
    const ScreenShot& shot = ScreensAtKeys().back();
    EXPECT_EQ(HeadlessKeysLeft(), 0u);
    return {std::move(result), shot.Row(25), shot.Attr(40, 25)};
}

TEST(MergePatch, CarriesOverOnlyWhatThePatchChanges) {
    TempDir dir;
    StartMerge(dir, "mod.qvr{Enter}x");
    const MergeResult merge = RunMerge();
    EXPECT_EQ(merge.result.kind, OutcomeKind::Ok);
    EXPECT_NE(merge.screen.find("File successfully merged."), std::string::npos);
    EXPECT_EQ(merge.attr, StatusOk);

    const GameTables& tables = Tables();
    // The patch's changes, including a value the user had changed as well.
    EXPECT_EQ(ThingValue(tables, 5, ThingField::hitPoints), 999);
    EXPECT_EQ(ThingValue(tables, 7, ThingField::respawnFrame), 12);
    EXPECT_EQ(FrameValue(tables, 3, FrameField::duration), 77);
    EXPECT_EQ(SoundValue(tables, 2, SoundField::value), 5);
    EXPECT_EQ(SpritePointer(tables, 4), TextOffsetToPointer(FixtureSpriteOffset(9)));
    EXPECT_EQ(MaxAmmo(tables, 1), 400);
    EXPECT_EQ(AmmoPerItem(tables, 2), 40);
    EXPECT_EQ(WeaponValue(tables, 8, WeaponField::firingFrame), 300);
    EXPECT_EQ(TextAt(tables, PatchedTextOffset), "mod text!");
    // The user's edits where the patch keeps the game's values.
    EXPECT_EQ(ThingValue(tables, 5, ThingField::mass), 555);
    EXPECT_EQ(ThingValue(tables, 6, ThingField::hitPoints), 444);
    EXPECT_EQ(MaxAmmo(tables, 2), 600);
    EXPECT_EQ(TextAt(tables, UserTextOffset), "user's own text");
}

TEST(MergePatch, MergingTwiceEqualsMergingOnce) {
    TempDir dir;
    StartMerge(dir, "mod.qvr{Enter}xmod.qvr{Enter}x");
    ASSERT_EQ(MergePatch().kind, OutcomeKind::Ok);
    const GameTables once = Tables();
    ASSERT_EQ(MergePatch().kind, OutcomeKind::Ok);
    EXPECT_EQ(Tables().things, once.things);
    EXPECT_EQ(Tables().frames, once.frames);
    EXPECT_EQ(Tables().sounds, once.sounds);
    EXPECT_EQ(Tables().sprites, once.sprites);
    EXPECT_EQ(Tables().maxAmmo, once.maxAmmo);
    EXPECT_EQ(Tables().ammoPerItem, once.ammoPerItem);
    EXPECT_EQ(Tables().weapons, once.weapons);
    EXPECT_EQ(Tables().text, once.text);
}

void ExpectTablesEqual(const GameTables& a, const GameTables& b) {
    EXPECT_EQ(a.things, b.things);
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.sounds, b.sounds);
    EXPECT_EQ(a.sprites, b.sprites);
    EXPECT_EQ(a.maxAmmo, b.maxAmmo);
    EXPECT_EQ(a.ammoPerItem, b.ammoPerItem);
    EXPECT_EQ(a.weapons, b.weapons);
    EXPECT_EQ(a.text, b.text);
}

// Whatever ends a merge without merging, and a patch that changes nothing,
// leave the tables exactly as they were: the user's edits, not the defaults
// loaded in between.
TEST(MergePatch, UnmergedOrUnchangedLeavesTheTables) {
    struct Case {
        const char* what;
        const char* script;
        bool merged;
        const char* message; // "" when none is shown
        int attr;
        bool removeDefault = false;
    };
    const Case cases[] = {
        {"a cancelled name", "{Esc}", false, "", 0},
        {"the defaults themselves", "normal16.qvr{Enter}x", true, "File successfully merged.",
         StatusOk},
        {"a missing patch", "absent.qvr{Enter}x", false, "absent.qvr does not exist!", StatusError},
        {"not a patch", "junk.qvr{Enter}x", false, "This is not a Quandrel patch file!",
         StatusError},
        {"no default patch", "x", false,
         "Merging needs normal16.qvr: make it with -save from the unchanged game!", StatusError,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        StartMerge(dir, c.script);
        WriteFileBytes(dir / "junk.qvr", {'J', 'U', 'N', 'K'});
        if (c.removeDefault) {
            std::filesystem::remove(dir / "normal16.qvr");
        }
        const GameTables before = Tables();
        const Outcome result = MergePatch();
        EXPECT_EQ(static_cast<bool>(result), c.merged);
        EXPECT_EQ(HeadlessKeysLeft(), 0u);
        const ScreenShot& shot = ScreensAtKeys().back();
        if (*c.message != '\0') {
            EXPECT_NE(shot.Row(25).find(c.message), std::string::npos) << shot.Row(25);
            EXPECT_EQ(shot.Attr(40, 25), c.attr);
        }
        ExpectTablesEqual(Tables(), before);
    }
}

TEST(MergePatch, FindsTheDefaultPatchWhateverItsCase) {
    TempDir dir;
    StartMerge(dir, "mod.qvr{Enter}x");
    std::filesystem::rename(dir / "normal16.qvr", dir / "NORMAL16.QVR");
    EXPECT_EQ(RunMerge().result.kind, OutcomeKind::Ok);
    EXPECT_EQ(ThingValue(Tables(), 5, ThingField::hitPoints), 999);
}

// An executable of unrecognised size runs with version 0: its default is the
// profile-0 "normal12.qvr", converted like any profile-0 patch, so only what a
// profile-0 patch changes against it reaches the newer tables.
TEST(MergePatch, ProfileZeroDefaultIsConvertedForAnUnknownExecutable) {
    TempDir dir;
    StartEditorFixture(0, "old.qvr{Enter}x");
    Settings().patchdir = dir.Path().string();
    VideoSetMode(VideoText50);
    Save("normal12.qvr");
    SetThingValue(Tables(), 1, ThingField::hitPoints, 999); // the imp of profile 0
    SetFrameValue(Tables(), 40, FrameField::duration, 66);  // frame 40 is 57 in profile 1
    Save("old.qvr");

    // The same run's keys go on in profile 1 with the fixture's tables.
    ASSERT_TRUE(SetCurrentProfileIndex(1));
    ASSERT_EQ(CurrentVersionCode(), 0);
    SetThingValue(Tables(), 11, ThingField::mass, 321);
    const GameTables before = Tables();
    ASSERT_EQ(MergePatch().kind, OutcomeKind::Ok);

    GameTables expected = before;
    SetThingValue(expected, 11, ThingField::hitPoints, 999);
    SetFrameValue(expected, 57, FrameField::duration, 66);
    ExpectTablesEqual(Tables(), expected);
}

} // namespace
