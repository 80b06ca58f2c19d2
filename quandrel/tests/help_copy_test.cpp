/*
 * Drives the help and about boxes and CopyItem on the editor fixture through headless keys, then
 * checks screen text at set cells and the tables afterwards. StartScreen prepares a 50-row text
 * screen filled with the background, so a shot taken before a box can be compared with the screen
 * after it closes. CopyItem asks for a source number and then a target number for the current
 * screen's object. It refuses bad or cancelled input with -1, showing a status message on row 25
 * when there is one, and otherwise copies one whole record. The tests pin down which typed number
 * reaches which table index.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/help_copy.h"
#include "editor_fixture.h"
#include "platform/console/video.h"
#include "platform/frontends/headless.h"
#include "screen/editor_state.h"
#include "screen/screen.h"
#include "settings/editor_settings.h"
#include "tables/game_tables.h"
#include "tables/version_profile.h"

namespace {

// The script's keys are queued by the fixture and are read by whatever the test calls next.
void StartScreen(int profileIndex, std::string_view script) {
    StartEditorFixture(profileIndex, script);
    VideoSetMode(VideoText50);
    FillScreen(BackgroundAttr, BackgroundChar);
}

// The "x" key closes the box. ScreensAtKeys().back() is the screen as it stood when that key was
// read, with the help still up.
TEST(ShowHelp, ListsEveryKeyAndRestoresTheScreen) {
    StartScreen(1, "x");
    const ScreenShot before = CurrentScreen();
    ShowHelp();
    const ScreenShot& shot = ScreensAtKeys().back();
    EXPECT_EQ(shot.Text(35, 12, 11), "Help Screen");
    EXPECT_EQ(shot.Text(22, 18, 20), "Esc    - quit Quandr");
    EXPECT_EQ(shot.Text(22, 33, 20), "Ctrl+Z - undo the la");
    EXPECT_EQ(shot.Text(22, 34, 20), "Ctrl+Y - redo the ch");
    EXPECT_EQ(shot.Text(22, 41, 20), "F8     - Thing list ");
    EXPECT_EQ(shot.Text(22, 42, 20), "F9     - Changes fro");
    EXPECT_EQ(shot.Text(22, 43, 20), std::string(20, ' ')); // exactly 25 lines
    EXPECT_EQ(shot.Attr(22, 41), 0x3F);
    // Closing the box restores every cell it covered.
    EXPECT_EQ(CurrentScreen().cells, before.cells);
}

TEST(ShowAbout, ShowsTheSettings) {
    StartScreen(1, "x");
    // Version code 3 is shown by its name. The SB address 0x240 is printed in hex without a
    // prefix, as "240".
    SetCurrentVersionCode(3);
    Settings().doomexe = "doom2.exe";
    Settings().doomwad = "doom2.wad";
    Settings().patchdir = "patches";
    Settings().sbAddress = 0x240;
    Settings().sbIrq = 5;
    Settings().sbDma = 1;
    const ScreenShot before = CurrentScreen();
    ShowAbout();
    const ScreenShot& shot = ScreensAtKeys().back();
    EXPECT_EQ(shot.Text(33, 14, 12), "Quandrel 2.1");
    const char* lines[][2] = {
        {"Doom version:", "Doom ][ v1.7"},
        {"Doom exe name:", "doom2.exe"},
        {"Doom wad name:", "doom2.wad"},
        {"Patch directory:", "patches"},
        {"SB Address:", "240"},
        {"SB IRQ:", "5"},
        {"SB DMA channel:", "1"},
    };
    // Labels start in column 18 and values in column 35, one setting a row from row 32 down to row
    // 38.
    int row = 32;
    for (const auto& line : lines) {
        EXPECT_EQ(shot.Text(18, row, static_cast<int>(std::string(line[0]).size())), line[0]);
        EXPECT_EQ(shot.Text(35, row, static_cast<int>(std::string(line[1]).size())), line[1]);
        ++row;
    }
    EXPECT_EQ(CurrentScreen().cells, before.cells);
}

// One refusal: the screen CopyItem runs on, the keys it reads, and the message it must show on row
// 25.
struct Refusal {
    const char* what;
    ScreenId screen;
    const char* script;
    const char* message; // "" when none is shown
};

TEST(CopyItem, RefusalsCopyNothing) {
    // Scripts type the source number and then the target, so a case refused at the source needs
    // only one number. The trailing "x" answers the message. Thing 138 is the clipboard, which the
    // thing list refuses.
    const Refusal cases[] = {
        {"text screen", ScreenId::TextEditor, "x", "Text strings cannot be copied."},
        {"sounds start at 1", ScreenId::SoundEditor, "0{Enter}x", "Invalid Sound number!"},
        {"beyond the sounds", ScreenId::SoundEditor, "1{Enter}108{Enter}x",
         "Invalid Sound number!"},
        {"beyond the frames", ScreenId::FrameEditor, "966{Enter}x", "Invalid Frame number!"},
        {"clipboard not on the thing list", ScreenId::ThingList, "1{Enter}138{Enter}x",
         "Invalid Thing number!"},
        {"weapons start at 1", ScreenId::WeaponEditor, "0{Enter}x", "Invalid Weapon number!"},
        {"beyond the sprites", ScreenId::SpriteEditor, "3{Enter}138{Enter}x",
         "Invalid Sprite number!"},
        {"the same weapon", ScreenId::WeaponEditor, "2{Enter}2{Enter}x",
         "Duplicate Weapon number!"},
        // A number is checked whole, not by its low 16 bits (65548 is no thing 12).
        {"above the things", ScreenId::ThingEditor, "65548{Enter}x", "Invalid Thing number!"},
        {"above the frames", ScreenId::FrameEditor, "65537{Enter}x", "Invalid Frame number!"},
        {"below the sounds", ScreenId::SoundEditor, "1{Enter}-65535{Enter}x",
         "Invalid Sound number!"},
        {"cancelled source", ScreenId::ThingEditor, "{Esc}", ""},
        {"cancelled target", ScreenId::ThingEditor, "3{Enter}{Esc}", ""},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        StartScreen(1, c.script);
        Editor().screen = c.screen;
        const GameTables before = Tables();
        // -1 marks a refusal, and every key must be used up so that none is left over.
        EXPECT_EQ(CopyItem(), -1);
        EXPECT_EQ(HeadlessKeysLeft(), 0u);
        if (*c.message != '\0') {
            const ScreenShot& shot = ScreensAtKeys().back();
            // The message may stand anywhere on the status row; the whole row is printed when it
            // is missing.
            EXPECT_NE(shot.Row(25).find(c.message), std::string::npos) << shot.Row(25);
            EXPECT_EQ(shot.Attr(40, 25), 0x4F);
        }
        // No table may change, whichever screen refused.
        EXPECT_EQ(Tables().things, before.things);
        EXPECT_EQ(Tables().weapons, before.weapons);
        EXPECT_EQ(Tables().frames, before.frames);
        EXPECT_EQ(Tables().sounds, before.sounds);
        EXPECT_EQ(Tables().sprites, before.sprites);
    }
}

TEST(CopyItem, AsksWithTheObjectName) {
    StartScreen(1, "1{Enter}{Esc}");
    Editor().screen = ScreenId::SpriteEditor;
    CopyItem();
    // Key 0 is read under the source prompt; key 2, the Esc, under the target prompt.
    EXPECT_TRUE(ScreensAtKeys()[0].Contains("Enter the Sprite number to copy from:"));
    EXPECT_TRUE(ScreensAtKeys()[2].Contains("Enter the Sprite number to copy to:"));
}

TEST(CopyItem, CopiesOneRecordByTheNumbersShown) {
    // Four source/target pairs, one for each CopyItem call below, in the order in which the
    // screens are set.
    StartScreen(1, "0{Enter}1{Enter}"
                   "3{Enter}5{Enter}"
                   "1{Enter}5{Enter}"
                   "7{Enter}2{Enter}");
    GameTables& tables = Tables();
    const GameTables before = tables;

    Editor().screen = ScreenId::FrameEditor; // frames from 0
    ASSERT_EQ(CopyItem(), 0);
    // Frame numbers are indices, so frame 0 goes whole onto index 1, and frame 2 next to it keeps
    // its code pointer.
    for (int field = 0; field < FrameField::count; ++field) {
        EXPECT_EQ(FrameValue(tables, 1, field), FrameValue(before, 0, field));
    }
    EXPECT_EQ(FrameValue(tables, 2, FrameField::codePointer),
              FrameValue(before, 2, FrameField::codePointer));

    Editor().screen = ScreenId::SoundEditor; // sounds from 1: record 2 over record 4
    ASSERT_EQ(CopyItem(), 0);
    // Sound 3 onto sound 5 lands as index 2 onto index 4, each number less one.
    EXPECT_EQ(SoundValue(tables, 4, SoundField::namePointer),
              SoundValue(before, 2, SoundField::namePointer));

    Editor().screen = ScreenId::WeaponEditor; // weapons from 1; the ammo stays
    ASSERT_EQ(CopyItem(), 0);
    EXPECT_EQ(tables.weapons.size(), before.weapons.size());
    for (int field = 0; field < WeaponField::count; ++field) {
        // Weapon 1 onto weapon 5 is index 0 onto index 4. The table keeps its size, and maxAmmo is
        // untouched.
        EXPECT_EQ(WeaponValue(tables, 4, field), WeaponValue(before, 0, field));
    }
    EXPECT_EQ(tables.maxAmmo, before.maxAmmo);

    Editor().screen = ScreenId::SpriteEditor; // both sprites name the same text
    ASSERT_EQ(CopyItem(), 0);
    // Sprite numbers are used as indices: 7 onto 2 copies the pointer, and sprite 3 is untouched.
    EXPECT_EQ(SpritePointer(tables, 2), SpritePointer(before, 7));
    EXPECT_EQ(SpritePointer(tables, 3), SpritePointer(before, 3));
}

// The thing editor reaches the clipboard slot, so a thing can be put aside
// and copied back.
TEST(CopyItem, ThingThroughTheClipboard) {
    // Thing 4 onto 138 puts index 3 into clipboard index 137. Then 138 onto 4 copies it back over
    // the changed hit points.
    StartScreen(1, "4{Enter}138{Enter}"
                   "138{Enter}4{Enter}");
    Editor().screen = ScreenId::ThingEditor;
    GameTables& tables = Tables();
    const GameTables before = tables;
    ASSERT_EQ(CopyItem(), 0);
    EXPECT_EQ(ThingValue(tables, 137, ThingField::hitPoints), 103);
    SetThingValue(tables, 3, ThingField::hitPoints, 1);
    ASSERT_EQ(CopyItem(), 0);
    const auto slot = [](const GameTables& t, int i) {
        return std::vector<uint8_t>(t.things.begin() + i * THING_STRIDE,
                                    t.things.begin() + (i + 1) * THING_STRIDE);
    };
    // Whole THING_STRIDE slots are compared, so every byte went through the clipboard and back.
    EXPECT_EQ(slot(tables, 3), slot(before, 3));
    EXPECT_EQ(slot(tables, 137), slot(before, 3));
}

// Profile 0's things are 88 bytes: the copy leaves the target's last field.
TEST(CopyItem, ProfileZeroThingCopiesEightyEightBytes) {
    StartScreen(0, "1{Enter}2{Enter}");
    Editor().screen = ScreenId::ThingList;
    GameTables& tables = Tables();
    // A respawn frame of 55 in the source and 0 in the target shows whether the copy carried that
    // field.
    SetThingValue(tables, 0, ThingField::respawnFrame, 55);
    SetThingValue(tables, 1, ThingField::respawnFrame, 0);
    const GameTables before = tables;
    ASSERT_EQ(CopyItem(), 0);
    // Every field before respawnFrame must match the source.
    for (int field = 0; field < ThingField::respawnFrame; ++field) {
        EXPECT_EQ(ThingValue(tables, 1, field), ThingValue(before, 0, field)) << field;
    }
    EXPECT_EQ(ThingValue(tables, 1, ThingField::respawnFrame), 0);
}

} // namespace
