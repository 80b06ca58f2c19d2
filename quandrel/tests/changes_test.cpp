#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/change_log.h"
#include "editor/editor_loop.h"
#include "editor/table_fields.h"
#include "editor_fixture.h"
#include "patch/patch_file.h"
#include "platform/frontends/headless.h"
#include "screen/editor_state.h"
#include "screen/item_names.h"
#include "screen/screen.h"
#include "screen_files.h"
#include "settings/editor_settings.h"
#include "tables/exe_io.h"
#include "tables/game_tables.h"
#include "tables/version_profile.h"
#include "test_files.h"

namespace {

using namespace std::string_literals;

constexpr char CtrlZ[] = "\x1a";
constexpr char CtrlY[] = "\x19";

std::vector<std::string> Lines(const GameTables& base, const GameTables& current) {
    std::vector<std::string> lines;
    for (const FieldRef& ref : TableDifferences(base, current)) {
        lines.push_back(ChangeLine(base, current, ref));
    }
    return lines;
}

// Every kind of value, one line each, by table, record and screen order.
TEST(TableFields, DifferencesComeInScreenOrderOneLineEach) {
    StartEditorFixture(1, "");
    GameTables base = Tables();
    GameTables& now = Tables();
    SetThingValue(base, 11, ThingField::hitPoints, 60);
    SetThingValue(now, 11, ThingField::hitPoints, 100);
    SetThingValue(base, 11, ThingField::width, 20 << 16);
    SetThingValue(now, 11, ThingField::width, (20 << 16) + 0x8000);
    SetThingValue(base, 11, ThingField::bits, 0);
    SetThingValue(now, 11, ThingField::bits, 1 << 22);
    SetThingValue(base, 3, ThingField::alertSound, 4);
    SetThingValue(now, 3, ThingField::alertSound, 7);
    SetFrameValue(base, 5, FrameField::spriteSubNumber, 2);
    SetFrameValue(now, 5, FrameField::spriteSubNumber, 2 | FrameBrightBit);
    SetWeaponValue(base, 8, WeaponField::firingFrame, 10);
    SetWeaponValue(now, 8, WeaponField::firingFrame, 300);
    SetMaxAmmo(base, 1, 50);
    SetMaxAmmo(now, 1, 400);
    SetSoundValue(base, 2, SoundField::value, 64);
    SetSoundValue(now, 2, SoundField::value, 5);
    SetSpritePointer(now, 4, TextOffsetToPointer(FixtureSpriteOffset(9)));
    const int text = TextStringOffset(now, 7);
    ASSERT_GE(text, 0);
    const std::string before = TextAt(base, text);
    ASSERT_FALSE(before.empty());
    now.text[static_cast<std::size_t>(text)] = '"';

    const std::vector<std::string> expected = {
        "thing 4 " + ThingName(3) + ": alert sound 4 -> 7",
        "thing 12 Imp: hit points 60 -> 100",
        "thing 12 Imp: width 20 -> 20.5",
        "thing 12 Imp: bit 22 Counts for Kill % off -> on",
        "frame 5 " + FrameName(5) + ": bright off -> on",
        "weapon 9 Super Shotgun: firing frame 10 -> 300",
        "ammo 1 Shells: init. max ammo 50 -> 400",
        "sound 3 " + SoundName(3) + ": value 64 -> 5",
        "sprite 4 " + SpriteName(4) + ": text offset " + std::to_string(FixtureSpriteOffset(4)) +
            " -> " + std::to_string(FixtureSpriteOffset(9)),
        "text 7: string \"" + before + "\" -> \"\\\"" + before.substr(1) + "\"",
    };
    EXPECT_EQ(Lines(base, now), expected);
    EXPECT_TRUE(TableDifferences(now, now).empty());
}

// The clipboard slot lives only in memory; profile 0 has no respawn frame.
TEST(TableFields, OnlyValuesOfTheFileCount) {
    StartEditorFixture(0, "");
    GameTables base = Tables();
    SetThingValue(Tables(), CurrentProfile().thingSlots - 1, ThingField::hitPoints, 1);
    SetThingValue(Tables(), 2, ThingField::respawnFrame, 9);
    EXPECT_TRUE(TableDifferences(base, Tables()).empty());
}

// --- Undo and redo in the editor ---

// The editor on the fixture's executable (profile 1), with the patch
// directory in `dir` holding the default patch (the fixture's tables) and
// "mod.qvr", which changes two things.
void StartWithPatches(const TempDir& dir, const std::string& script) {
    StartEditorWithExecutable(1, "{F10}" + script, dir.Path());
    ASSERT_TRUE(SetCurrentVersionCode(1));
    Settings().patchdir = dir.Path().string();
    Outcome saved = SavePatch("normal16.qvr", Overwrite::Yes);
    ASSERT_EQ(saved.kind, OutcomeKind::Ok) << saved.message;
    const GameTables game = Tables();
    SetThingValue(Tables(), 4, ThingField::hitPoints, 4444);
    SetThingValue(Tables(), 5, ThingField::mass, 5555);
    saved = SavePatch("mod.qvr", Overwrite::Yes);
    ASSERT_EQ(saved.kind, OutcomeKind::Ok) << saved.message;
    Tables() = game;
}

// Whether a screen seen at a key showed `text` on the row.
bool ShownOnRow(int row, const std::string& text) {
    const std::vector<ScreenShot>& shots = ScreensAtKeys();
    return std::any_of(shots.begin(), shots.end(), [&](const ScreenShot& shot) {
        return shot.Row(row).find(text) != std::string::npos;
    });
}

struct StepCase {
    const char* what;
    std::string keys;   // the step, any messages it shows closed
    std::string undone; // how the undo message begins
};

const std::vector<StepCase>& StepCases() {
    static const std::vector<StepCase> cases = {
        {"typed value", "{Down}{Enter}5{Enter}", "Undone: thing 1 Player hit points 5 -> 100"},
        {"toggled bit", "{Left}{Enter}", "Undone: thing 1 Player bit 16 Projectiles "},
        {"copy", "c2{Enter}3{Enter}", "Undone: copy ("},
        {"text string", "{F7}{Enter}wxyz{Esc}y", "Undone: text 0 string \"wxyz"},
        {"patch load", "lmod.qvr{Enter}.", "Undone: patch load (2 values)"},
        {"merge", "mmod.qvr{Enter}.", "Undone: merge (2 values)"},
        {"reload", "{Down}{Enter}5{Enter}u.",
         "Undone: reload (thing 1 Player hit points 100 -> 5)"},
    };
    return cases;
}

// Each kind of step is one step: undone, the tables are as before it, and
// redone, as after it; the message says what changed.
TEST(UndoRedo, EveryKindOfStepIsOneStep) {
    for (const StepCase& c : StepCases()) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // The tables after the step, then after its undo, then after the redo.
        StartWithPatches(dir, c.keys + "{Esc}y");
        const GameTables start = Tables();
        EditorLoop();
        const GameTables after = Tables();
        const bool stepIsReload = std::string(c.what) == "reload";
        if (!stepIsReload) {
            EXPECT_FALSE(after.things == start.things && after.text == start.text);
        }
        CloseExecutable();

        // The quit question comes only with unwritten changes: its answer may be left over.
        TempDir dir2;
        StartWithPatches(dir2, c.keys + CtrlZ + "{Esc}{Esc}y");
        EditorLoop();
        EXPECT_TRUE(ShownOnRow(25, c.undone));
        const GameTables undone = Tables();
        CloseExecutable();

        TempDir dir3;
        StartWithPatches(dir3, c.keys + CtrlZ + "{Esc}" + CtrlY + "{Esc}{Esc}y");
        EditorLoop();
        EXPECT_TRUE(ShownOnRow(25, "Redone: "));
        EXPECT_TRUE(Tables().things == after.things && Tables().text == after.text &&
                    Tables().frames == after.frames);
        CloseExecutable();

        if (stepIsReload) {
            // Undoing the reload brings the typed value back, unwritten.
            EXPECT_EQ(ThingValue(undone, 0, ThingField::hitPoints), 5);
        } else {
            EXPECT_TRUE(undone.things == start.things && undone.text == start.text &&
                        undone.frames == start.frames);
        }
    }
}

// Steps go back to the start of the run and forward again; a new change
// drops what was undone.
TEST(UndoRedo, BackToTheStartAndANewChangeDropsTheRedo) {
    TempDir dir;
    StartWithPatches(dir, "{Down}{Enter}5{Enter}{Down}{Enter}6{Enter}"s + CtrlZ + CtrlZ + CtrlZ +
                              "{Esc}" + CtrlY + "{Esc}{Enter}7{Enter}" + CtrlY + "{Esc}{Esc}y");
    EditorLoop();
    EXPECT_EQ(HeadlessKeysLeft(), 0u);
    EXPECT_TRUE(ShownOnRow(25, "Nothing to undo."));
    EXPECT_TRUE(ShownOnRow(25, "Redone: thing 1 Player hit points 100 -> 5"));
    EXPECT_TRUE(ShownOnRow(25, "Nothing to redo."));
    EXPECT_EQ(ThingValue(Tables(), 0, ThingField::hitPoints), 5);
    EXPECT_EQ(ChangeLogUndoSteps(), 2u);
    CloseExecutable();
}

// A write is not undone, but what is undone after it counts as unwritten
// and is written again; the quit question counts what is unwritten.
TEST(UndoRedo, UndoneAfterAWriteIsWrittenAgain) {
    TempDir dir;
    const std::string keys =
        "{Down}{Enter}5{Enter}{Down}{Enter}6{Enter}w."s + CtrlZ + "{Esc}{Esc}nw.{Esc}";
    StartEditorWithExecutable(1, "{F10}" + keys, dir.Path());
    const std::string exe = (dir.Path() / "doom.exe").string();
    EditorLoop();
    EXPECT_EQ(HeadlessKeysLeft(), 0u);
    const std::vector<ScreenShot>& shots = ScreensAtKeys();
    EXPECT_TRUE(shots[shots.size() - 4].Contains("You have 1 unwritten change.  Quit?"));
    EXPECT_TRUE(shots[shots.size() - 2].Contains("Doom.exe written."));
    CloseExecutable();
    const std::vector<std::uint8_t> bytes = ReadFileBytes(exe);
    const std::size_t speed =
        static_cast<std::size_t>(CurrentProfile().thingOffset) + ThingField::speed * 4;
    const std::size_t hitPoints =
        static_cast<std::size_t>(CurrentProfile().thingOffset) + ThingField::hitPoints * 4;
    EXPECT_EQ(bytes[hitPoints], 5);
    EXPECT_NE(bytes[speed], 6); // the undone speed went back to the file
    EXPECT_EQ(ChangeLogUnwrittenCount(), 0);
}

// A step holds what it changed, not a copy of the tables.
TEST(UndoRedo, AStepHoldsOnlyWhatItChanged) {
    TempDir dir;
    StartWithPatches(dir, "{Down}{Enter}5{Enter}{Esc}y");
    EditorLoop();
    EXPECT_EQ(ChangeLogUndoSteps(), 1u);
    EXPECT_LE(ChangeLogHeldBytes(), 16u);
    CloseExecutable();
}

} // namespace

// --- The Changes screen and the colours ---

namespace {

bool AnyCellIn(const ScreenShot& shot, uint8_t attr) {
    return shot.RowWithAttr(attr) != 0;
}

} // namespace

// After a merge and an edit, F9 lists the three changed values in record
// order, written or not; Enter goes to one on its screen; the screens show
// changed values in yellow.
TEST(ChangesScreen, ListsEveryChangeAndEnterGoesToIt) {
    TempDir dir;
    StartWithPatches(dir, "mmod.qvr{Enter}.{Down}{Enter}5{Enter}{F9}{Esc}w.{F9}{Down}{Down}{Enter}"
                          "{F8}{Esc}");
    EditorLoop();
    EXPECT_EQ(HeadlessKeysLeft(), 0u);
    const std::vector<ScreenShot>& shots = ScreensAtKeys();
    const std::size_t count = shots.size();
    // The list before the write, then after it (on the key that moves down).
    const ScreenShot& unwritten = shots[count - 9];
    EXPECT_NE(unwritten.Row(8).find("thing 1 Player"), std::string::npos) << unwritten.Row(8);
    EXPECT_NE(unwritten.Row(8).find("unwritten"), std::string::npos);
    EXPECT_TRUE(ShowsScreen(shots[count - 5], "changes_screen_written"));
    // Enter went to thing 6's mass; the thing list marks the changed values.
    EXPECT_EQ(EditorView(ScreenId::ThingEditor).itemIndex, 5);
    EXPECT_EQ(EditorView(ScreenId::ThingEditor).fieldNumber, 9);
    const ScreenShot& list = shots[count - 1];
    const int row = list.RowWithAttr(ChangedValueAttr);
    ASSERT_NE(row, 0);
    EXPECT_NE(list.Row(row).find(ThingName(0)), std::string::npos) << list.Row(row);
    CloseExecutable();
}

// Without the default patch F9 says which file is needed and how it is
// made, and no value is marked.
TEST(ChangesScreen, WithoutTheDefaultPatchSaysWhatIsNeeded) {
    TempDir dir;
    StartEditorWithExecutable(1, "{F10}{Down}{Enter}5{Enter}{Down}{F9}x{Esc}y", dir.Path());
    ASSERT_TRUE(SetCurrentVersionCode(1));
    Settings().patchdir = dir.Path().string();
    EditorLoop();
    const std::vector<ScreenShot>& shots = ScreensAtKeys();
    const ScreenShot& missing = shots[shots.size() - 3];
    EXPECT_TRUE(missing.Contains("normal16.qvr not found!"));
    EXPECT_TRUE(missing.Contains("quandrel -save normal16.qvr"));
    EXPECT_FALSE(AnyCellIn(shots[shots.size() - 4], ChangedValueAttr));
    CloseExecutable();
}
