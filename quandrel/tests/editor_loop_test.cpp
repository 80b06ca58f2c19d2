#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/editor_loop.h"
#include "editor/table_screens.h"
#include "editor_fixture.h"
#include "patch/patch_file.h"
#include "platform/console/video.h"
#include "platform/frontends/headless.h"
#include "screen/editor_state.h"
#include "screen/prompts.h"
#include "screen/screen.h"
#include "screen_files.h"
#include "settings/editor_settings.h"
#include "tables/exe_io.h"
#include "tables/game_tables.h"
#include "tables/le_bytes.h"
#include "tables/version_profile.h"
#include "test_files.h"

namespace {

// The editor opens under the about box, which may wait for a key: every
// script starts with F10, which closes the box or, without one, does nothing.
std::string Keys(std::string_view script) {
    return "{F10}" + std::string(script);
}

// Runs the editor on the fixture with a key script that must end it.
void RunScript(int profileIndex, std::string_view script) {
    StartEditorFixture(profileIndex, Keys(script));
    EditorLoop();
    EXPECT_EQ(HeadlessKeysLeft(), 0u);
}

// --- The thing editor ---

TEST(EditorLoop, OpensOnTheFirstThingAndQuitsWithoutAsking) {
    RunScript(1, "{Esc}");
    const ScreenShot& s = Shot(0);
    EXPECT_TRUE(ShowsScreen(s, "thing_editor_first_thing"));
    EXPECT_EQ(s.Attr(1, 1), BackgroundAttr);
    EXPECT_EQ(s.Attr(22, 14), CurrentFieldAttr); // row 1 is current
    EXPECT_EQ(s.Attr(22, 15), PanelAttr);
    EXPECT_EQ(s.Attr(70, 23), NoneNameAttr);
    // Leaving: 80 x 25 text with the farewell.
    EXPECT_EQ(VideoMode(), VideoText25);
    EXPECT_EQ(CurrentScreen().Row(1), "Exiting...");
    EXPECT_EQ(CurrentScreen().Row(2), "Bye!");
}

TEST(EditorLoop, ProfileZeroThingEditor) {
    RunScript(0, "{PgDn}{Right}{Right}{Up}{Enter}{Esc}");
    const ScreenShot& second = Shot(1);
    EXPECT_EQ(second.Text(5, 5, 20), "Thing Number: 2     ");
    EXPECT_EQ(second.Text(5, 6, 16), "Thing Name: Imp ");
    EXPECT_EQ(second.Text(36, 24, 1), "\xC8");                // one row shorter
    EXPECT_EQ(second.Text(38, 23, 14), std::string(14, ' ')); // no respawn row
    // Row 23 can hold the cursor but refuses Enter: no prompt, no change.
    EXPECT_FALSE(Shot(5).Contains("Enter a new value:"));
    EXPECT_FALSE(Editor().unsavedChanges);
}

TEST(EditorLoop, EditsInBothBasesAndAsksBeforeQuitting) {
    RunScript(1, "{Down}{Enter}250{Enter}h{Enter}FF{Enter}d{Esc}n{Esc}y");
    EXPECT_TRUE(Shot(2).Contains("Enter a new value:"));
    EXPECT_EQ(Shot(6).Text(22, 15, 11), "250        ");
    EXPECT_EQ(Shot(6).Attr(22, 15), CurrentFieldAttr);
    EXPECT_EQ(Shot(7).Text(11, 7, 7), "Hex    ");
    EXPECT_EQ(Shot(7).Text(22, 15, 9), "FA       ");
    EXPECT_EQ(Shot(7).Text(22, 14, 9), "BB8      "); // 3000
    EXPECT_EQ(Shot(11).Text(22, 15, 9), "FF       ");
    EXPECT_EQ(Shot(12).Text(22, 15, 11), "255        ");
    EXPECT_TRUE(Shot(13).Contains("You have 1 unwritten change.  Quit?"));
    EXPECT_FALSE(Shot(14).Contains("unwritten change")); // n: still running
    EXPECT_EQ(ThingValue(Tables(), 0, ThingField::hitPoints), 255);
    EXPECT_EQ(CurrentScreen().Row(2), "Bye!");
}

TEST(EditorLoop, BitCheckBoxesToggleAndFollowBitsValue) {
    // Column group 4 starts at row 40, bit 16 ("Projectiles").
    RunScript(1, "{Left}{Enter}{Esc}y");
    const ScreenShot& after = Shot(2);
    EXPECT_EQ(after.Text(45, 30, 17), "[X] Projectiles  ");
    EXPECT_EQ(after.Attr(46, 30), CurrentFieldAttr);
    EXPECT_EQ(after.Text(22, 23, 11), "65536      ");
    EXPECT_EQ(ThingValue(Tables(), 0, ThingField::bits), 65536);
}

TEST(EditorLoop, SpeedOfACliffWalkerIsShownInFixedPoint) {
    StartEditorFixture(1, Keys("{PgDn}{Esc}"));
    SetThingValue(Tables(), 1, ThingField::speed, 655360);
    SetThingValue(Tables(), 1, ThingField::bits, 1 << 10);
    SetThingValue(Tables(), 0, ThingField::speed, 655360);
    SetThingValue(Tables(), 0, ThingField::bits, 1 << 10);
    EditorLoop();
    EXPECT_EQ(Shot(0).Text(22, 16, 11), "655360     ");
    EXPECT_EQ(Shot(1).Text(22, 16, 11), "10         ");
}

TEST(EditorLoop, GoToThingPicksFromSortedNames) {
    RunScript(1, "g{End}{Enter}{F3}g{Esc}");
    const ScreenShot& picker = Shot(1);
    EXPECT_EQ(picker.Text(29, 12, 24), "Select a Thing to go to:");
    EXPECT_EQ(picker.Attr(31, 14), PickedAttr);
    EXPECT_EQ(picker.Attr(31, 15), PromptAttr);
    const ScreenShot& atEnd = Shot(2);
    EXPECT_EQ(atEnd.Attr(31, 39), PickedAttr);
    EXPECT_EQ(atEnd.Text(31, 39, 18), "Yellow Skull Key  "); // the last name in byte order
    const ScreenShot& picked = Shot(3);
    EXPECT_EQ(picked.Text(17, 6, 18), "Yellow Skull Key  ");
    EXPECT_FALSE(picked.Contains("Select a Thing"));
    // On another screen the key does nothing.
    EXPECT_FALSE(Shot(5).Contains("Select a Thing"));
}

TEST(EditorLoop, PickerPagesUpFromTheMiddle) {
    // PgDn, 26 Down and 22 Up leave selection 30 with entry 27 first; PgUp
    // then gives selection 4 with entry 1 first.
    std::string script = "g{PgDn}";
    for (int i = 0; i < 26; ++i) {
        script += "{Down}";
    }
    for (int i = 0; i < 22; ++i) {
        script += "{Up}";
    }
    RunScript(1, script + "{PgUp}{Esc}{Esc}");
    const ScreenShot& middle = Shot(50);
    EXPECT_EQ(middle.Attr(31, 14 + 3), PickedAttr); // selection 30 on the fourth row
    const ScreenShot& paged = Shot(51);
    EXPECT_EQ(paged.Text(31, 14, 18), "Arach. Fireball   "); // sorted name 1
    EXPECT_EQ(paged.Attr(31, 17), PickedAttr);
    EXPECT_EQ(paged.Attr(31, 14), PromptAttr);
}

// --- The list screens ---

TEST(EditorLoop, FrameListFirstAndLastPages) {
    RunScript(1, "{F3}{PgDn}{End}{Down}{Esc}");
    const ScreenShot& first = Shot(1);
    EXPECT_EQ(first.Text(7, 5, 61),
              "Frame             Sprite   Bright  Next                  Code");
    EXPECT_EQ(first.Text(7, 8, 62),
              "   0     none      0  0     [ ]       1             0     4096");
    EXPECT_EQ(first.Attr(16, 8), NoneNameAttr);
    EXPECT_EQ(first.Attr(22, 8), CurrentFieldAttr);
    EXPECT_EQ(first.Attr(27, 8), CurrentFieldAttr - 0x1D + PanelAttr);
    EXPECT_EQ(first.Text(7, 9, 20), "   1     S001B     1");
    const ScreenShot& paged = Shot(2);
    EXPECT_EQ(paged.Text(7, 8, 4), "  38");
    EXPECT_EQ(paged.Attr(22, 8), CurrentFieldAttr);
    const ScreenShot& end = Shot(3);
    EXPECT_EQ(end.Text(7, 8, 4), " 928");
    EXPECT_EQ(end.Text(7, 45, 4), " 965");
    EXPECT_EQ(end.Attr(22, 45), CurrentFieldAttr);
    EXPECT_EQ(Shot(4).cells, end.cells); // Down on the last frame does nothing
}

TEST(EditorLoop, BrightMarkToggleAndJumpToSprite) {
    RunScript(1, "{F3}{Down}{Right}{Right}{Enter}{Left}j{Esc}y");
    EXPECT_EQ(Shot(5).Text(35, 9, 3), "[X]");
    EXPECT_EQ(FrameValue(Tables(), 1, FrameField::spriteSubNumber), 0x8001);
    // j on the sub-number column goes to the frame's sprite.
    EXPECT_EQ(Editor().screen, ScreenId::SpriteEditor);
    EXPECT_EQ(EditorView(ScreenId::SpriteEditor).itemIndex, 1);
    EXPECT_EQ(Shot(7).Text(29, 9, 21), "   1        8    S001");
}

TEST(EditorLoop, SoundAndSpriteLists) {
    RunScript(0, "{F5}{End}{F6}{Enter}16{Enter}{Esc}y");
    const ScreenShot& sounds = Shot(1);
    EXPECT_EQ(sounds.Text(19, 6, 42), "Number  Offset   Name     0 / 1    \"Value\"");
    // Record 0 is sound number 1; profile 0's text base is 0.
    EXPECT_EQ(sounds.Text(19, 8, 45), "   1     840    snd1        1        61      ");
    const ScreenShot& last = Shot(2);
    EXPECT_EQ(last.Text(19, 45, 4), "  62");
    const ScreenShot& sprites = Shot(3);
    EXPECT_EQ(sprites.Text(29, 8, 21), "   0        0    S000");
    const ScreenShot& edited = Shot(7);
    EXPECT_EQ(edited.Text(29, 8, 21), "   0       16    S002");
}

TEST(EditorLoop, ThingListShowsEveryThingButTheClipboard) {
    RunScript(1, "{F8}{Right}{Right}{End}{Enter}{Esc}");
    const ScreenShot& first = Shot(1);
    EXPECT_EQ(first.Text(7, 6, 59), "Number  Name               ID #     Points   Speed   Damage");
    EXPECT_EQ(first.Text(7, 8, 58), "   1    Player               3000     100       8        0");
    const ScreenShot& end = Shot(4);
    EXPECT_EQ(end.Text(7, 45, 4), " 137");
    EXPECT_EQ(end.Attr(52, 45), CurrentFieldAttr); // the speed column
    // Enter opens the thing's editor and changes nothing.
    EXPECT_EQ(Shot(5).Text(5, 5, 18), "Thing Number: 137 ");
    EXPECT_FALSE(Editor().unsavedChanges);
}

TEST(EditorLoop, WeaponScreenAndItsRefusals) {
    RunScript(1, "{F4}{Down}{Enter}{PgDn}{Enter}300{Enter}{Esc}y");
    EXPECT_TRUE(ShowsScreen(Shot(1), "weapon_editor_fists"));
    EXPECT_FALSE(Shot(3).Contains("Enter a new value:")); // row 2 refused
    const ScreenShot& pistol = Shot(4);
    EXPECT_EQ(pistol.Text(22, 22, 26), "Ammo type:       Bullets  ");
    EXPECT_TRUE(Shot(5).Contains("Enter a new value:"));
    EXPECT_EQ(MaxAmmo(Tables(), 0), 300);
}

// A value repainted over a longer one leaves none of its digits, and a value
// too long for its cells is cut before the next column (its last cell "»").
TEST(EditorLoop, ValuesClearTheirCellsUpToTheNextColumnAndAreCutThere) {
    RunScript(1, "{F3}{Down}{Right}{Right}{Right}{Enter}2147483647{Enter}{Enter}5{Enter}"
                 "{Left}{Left}{Left}{Enter}-2147483648{Enter}"
                 "{F5}{Right}{Right}{Enter}-2147483648{Enter}"
                 "{F2}{Down}{Enter}-2147483648{Enter}h{Esc}y");
    EXPECT_EQ(Shot(17).Text(42, 9, 10), "2147483647");
    EXPECT_EQ(Shot(20).Text(42, 9, 10), "   5      "); // frame 1's next frame
    EXPECT_EQ(Shot(36).Text(22, 9, 5), "-214\xAF");    // its sprite number
    EXPECT_EQ(Shot(36).Text(30, 9, 5), "     ");
    EXPECT_EQ(Shot(52).Text(56, 8, 9), "-214748\xAF\xBA"); // a sound's value; the border stays
    EXPECT_EQ(Shot(67).Text(22, 15, 11), "-2147483648");   // hit points
    EXPECT_EQ(Shot(68).Text(22, 15, 11), "80000000   ");   // the same in hexadecimal
}

// --- Keys without a command, and repaint levels ---

TEST(EditorLoop, KeysWithoutACommandDoNothing) {
    RunScript(1, "{F10}{F10}{Ins}{Del}{#5}zq{Esc}");
    for (size_t k = 1; k < 8; ++k) {
        EXPECT_EQ(Shot(k).cells, Shot(0).cells) << k;
    }
    EXPECT_EQ(Editor().screen, ScreenId::ThingEditor);
}

TEST(DrawFrameList, RowsLevelRepaintsOnlyTheRowsNextToTheCursor) {
    StartEditorFixture(1, "");
    VideoSetMode(VideoText50);
    Editor().screen = ScreenId::FrameEditor;
    ScreenView& view = CurrentView();
    struct RowsCase {
        int item, top;
        int first, last; // page rows repainted
    };
    const RowsCase cases[] = {
        {5, 0, 4, 6}, {0, 0, 0, 1}, {37, 0, 35, 37}, {50, 13, 35, 37}, {13, 13, 0, 1}};
    for (const RowsCase& c : cases) {
        FillScreen(0x00, 'x');
        view.itemIndex = static_cast<int16_t>(c.item);
        view.topIndex = static_cast<int16_t>(c.top);
        Editor().redrawLevel = RedrawLevel::Rows;
        DrawFrameList();
        for (int k = 0; k < ListPageRows; ++k) {
            const bool repainted = CurrentScreen().Text(7, 8 + k, 1) != "x";
            EXPECT_EQ(repainted, k >= c.first && k <= c.last) << c.item << " row " << k;
        }
    }
}

// --- Jumps ---

TEST(EditorLoop, JumpsFollowReferencesAndStayInsideTables) {
    StartEditorFixture(1, Keys("{Right}{Right}j{F2}{Right}{Right}{Down}j{F2}{Left}jj{Esc}"));
    SetThingValue(Tables(), 0, ThingField::movingFrame, 5000); // beyond the frames
    SetThingValue(Tables(), 0, ThingField::alertSound, 0);
    EditorLoop();
    // Row 16 (first normal frame: 1) jumps to frame 1.
    EXPECT_EQ(Shot(3).Attr(22, 9), CurrentFieldAttr);
    EXPECT_EQ(EditorView(ScreenId::FrameEditor).itemIndex, 1);
    // Row 17 holds 5000: nothing happens.
    EXPECT_EQ(Shot(8).cells, Shot(7).cells);
    // Row 11 holds sound 0: nothing happens.
    EXPECT_EQ(Shot(11).cells, Shot(10).cells);
    EXPECT_EQ(Editor().screen, ScreenId::ThingEditor);
}

TEST(EditorLoop, JumpFromASoundGoesToItsNameString) {
    RunScript(1, "{F5}{Down}j{Esc}");
    EXPECT_EQ(Editor().screen, ScreenId::TextEditor);
    // Sound 2's name is string spriteCount + 1 of the fixture's block.
    EXPECT_EQ(EditorView(ScreenId::TextEditor).itemIndex, CurrentProfile().spriteCount + 1);
}

// --- Commands on the whole set of tables ---

TEST(EditorLoop, WriteSaysSoAndChangesExactlyTheEditedField) {
    TempDir dir;
    const std::string exe =
        StartEditorWithExecutable(1, Keys("w.{Down}{Enter}777{Enter}w.w.{Esc}"), dir.Path());
    const std::vector<uint8_t> before = ReadFileBytes(exe);
    EditorLoop();
    EXPECT_TRUE(Shot(1).Contains("No changes made!"));
    EXPECT_EQ(Shot(1).Attr(38, 25), StatusOk);
    EXPECT_TRUE(Shot(9).Contains("Doom.exe written."));
    EXPECT_TRUE(Shot(11).Contains("No changes made!"));
    CloseExecutable();
    const std::vector<uint8_t> after = ReadFileBytes(exe);
    ASSERT_EQ(after.size(), before.size());
    const size_t field = static_cast<size_t>(CurrentProfile().thingOffset) + 2 * 4;
    for (size_t i = 0; i < after.size(); ++i) {
        if (i >= field && i < field + 4) {
            continue;
        }
        ASSERT_EQ(after[i], before[i]) << "byte " << i;
    }
    EXPECT_EQ(after[field], 777 % 256);
    EXPECT_EQ(after[field + 1], 777 / 256);
    EXPECT_EQ(after[field + 2], 0);
    EXPECT_EQ(after[field + 3], 0);
}

TEST(EditorLoop, ReloadDiscardsEdits) {
    TempDir dir;
    StartEditorWithExecutable(1, Keys("{Down}{Enter}5{Enter}u.{Esc}"), dir.Path());
    EditorLoop();
    EXPECT_TRUE(Shot(5).Contains("Doom.exe data reloaded."));
    EXPECT_EQ(Shot(6).Text(22, 15, 4), "100 ");
    EXPECT_FALSE(Editor().unsavedChanges);
    CloseExecutable();
}

TEST(EditorLoop, ReloadThatCannotReadKeepsTheEdits) {
    TempDir dir;
    const std::string exe =
        StartEditorWithExecutable(1, Keys("{Down}{Enter}5{Enter}u.{Esc}y"), dir.Path());
    std::filesystem::resize_file(exe, 1000); // the file changed under the editor
    EditorLoop();
    EXPECT_TRUE(Shot(5).Contains("Unable to read Doom.exe!"));
    EXPECT_EQ(Shot(6).Text(22, 15, 4), "5   ");
    EXPECT_TRUE(Editor().unsavedChanges);
    EXPECT_EQ(HeadlessKeysLeft(), 0u);
    CloseExecutable();
}

// Another program renamed its file over the executable while the editor was
// open: "u" shows that file's tables.
TEST(EditorLoop, ReloadReadsTheFileOnDiskNow) {
    TempDir dir;
    const std::string exe =
        StartEditorWithExecutable(1, Keys("{Down}{Enter}5{Enter}u.{Esc}"), dir.Path());
    std::vector<uint8_t> other = ReadFileBytes(exe);
    WriteLe32(other, static_cast<size_t>(CurrentProfile().thingOffset) + 2 * 4, 4321);
    WriteFileBytes(exe + ".other", other);
    std::filesystem::rename(exe + ".other", exe);
    EditorLoop();
    EXPECT_TRUE(Shot(5).Contains("Doom.exe data reloaded."));
    EXPECT_EQ(Shot(6).Text(22, 15, 4), "4321");
    EXPECT_FALSE(Editor().unsavedChanges);
    CloseExecutable();
}

// Another program renamed its file over the executable while the editor was
// open: "w" asks before overwriting it; "n" keeps that file, "y" writes the
// edit into it as it is now.
TEST(EditorLoop, WriteAsksBeforeOverwritingAnExecutableChangedOnDisk) {
    struct Case {
        const char* answer;
        const char* keys;
        bool written;
    };
    const Case cases[] = {
        {"n", "{Down}{Enter}5{Enter}wn.{Esc}y", false},
        {"y", "{Down}{Enter}5{Enter}wy.{Esc}", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        TempDir dir;
        const std::string exe = StartEditorWithExecutable(1, Keys(c.keys), dir.Path());
        std::vector<uint8_t> other = ReadFileBytes(exe);
        other[0] ^= 0xFF; // outside every table
        WriteFileBytes(exe + ".other", other);
        std::filesystem::rename(exe + ".other", exe);
        EditorLoop();
        EXPECT_EQ(HeadlessKeysLeft(), 0u);
        EXPECT_TRUE(Shot(5).Contains("Doom.exe changed on disk!  Overwrite?"));
        EXPECT_TRUE(Shot(6).Contains(c.written ? "Doom.exe written." : "Write canceled."));
        EXPECT_EQ(Editor().unsavedChanges, !c.written);
        CloseExecutable();
        std::vector<uint8_t> expected = other;
        if (c.written) {
            WriteLe32(expected, static_cast<size_t>(CurrentProfile().thingOffset) + 2 * 4, 5);
        }
        EXPECT_EQ(ReadFileBytes(exe), expected);
    }
}

TEST(EditorLoop, SaveAsksBeforeOverwritingAndKeepsTheQuitQuestion) {
    TempDir dir;
    StartEditorWithExecutable(
        1, Keys("{Down}{Enter}5{Enter}sp.qvr{Enter}.sp.qvr{Enter}n.sp.qvr{Enter}y.{Esc}y"),
        dir.Path());
    Settings().patchdir = dir.Path().string();
    EditorLoop();
    EXPECT_TRUE(Shot(5).Contains("Enter save patch filename:"));
    EXPECT_TRUE(Shot(11).Contains("written."));
    EXPECT_EQ(Shot(11).Attr(40, 25), StatusOk);
    EXPECT_TRUE(Shot(19).Contains("File exists!  Overwrite?"));
    EXPECT_TRUE(Shot(20).Contains("Write canceled."));
    EXPECT_EQ(Shot(20).Attr(40, 25), StatusOk);
    EXPECT_TRUE(Shot(28).Contains("File exists!  Overwrite?"));
    EXPECT_TRUE(Shot(29).Contains("written."));
    EXPECT_TRUE(Shot(31).Contains("You have 1 unwritten change.  Quit?"));
    CloseExecutable();
}

TEST(EditorLoop, LoadReplacesTheTablesOrShowsTheError) {
    TempDir dir;
    StartEditorWithExecutable(1, Keys("lmissing.qvr{Enter}.lsaved.qvr{Enter}.{Esc}y"), dir.Path());
    Settings().patchdir = dir.Path().string();
    // A patch whose first thing has 42 hit points.
    SetThingValue(Tables(), 0, ThingField::hitPoints, 42);
    ASSERT_EQ(SavePatch("saved.qvr", Overwrite::Ask).kind, OutcomeKind::Ok);
    SetThingValue(Tables(), 0, ThingField::hitPoints, 100);
    EditorLoop();
    const ScreenShot& refused = Shot(13);
    EXPECT_TRUE(refused.Contains("does not exist!"));
    EXPECT_EQ(refused.Attr(40, 25), StatusError);
    EXPECT_EQ(Shot(14).Text(22, 15, 4), "100 ");
    EXPECT_EQ(Shot(25).Attr(40, 25), StatusOk) << Shot(25).Row(25);
    EXPECT_EQ(Shot(26).Text(22, 15, 4), "42  ");
    EXPECT_TRUE(Shot(27).Contains("You have 1 unwritten change.  Quit?"));
    CloseExecutable();
}

} // namespace
