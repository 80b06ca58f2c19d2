/*
 * Builds the editor's test fixture: it fills every table of the current profile with small,
 * predictable values, starts the headless front end with a key script, and records the screen each
 * time the editor waits for a key. StartEditorFixture runs reset, profile and version selection,
 * the editor's item limits, FillFixture, HeadlessStart and then TraceKeys, in that order.
 * TraceKeys wraps the front end's key reader so that each waiting read first stores a snapshot in
 * screensAtKeys. ScreenShot reads a snapshot as 80 x 50 cells, each a character byte followed by
 * an attribute byte.
 */
#include "editor_fixture.h"

#include <gtest/gtest.h>

#include "platform/console/console.h"
#include "platform/console/cp437.h"
#include "platform/console/frontend.h"
#include "platform/console/text_screen.h"
#include "platform/frontends/headless.h"
#include "screen/editor_state.h"
#include "startup/run_editor.h"
#include "tables/exe_io.h"
#include "tables/game_tables.h"
#include "tables/version_profile.h"
#include "test_files.h"

namespace {

// Shared by TracedReadKey and ScreensAtKeys. It is cleared on every TraceKeys, so it holds only
// the screens since the last start.
std::vector<ScreenShot> screensAtKeys;
// Kept at namespace scope because its address is what PlatformSelectFrontEnd receives.
FrontEnd tracedFrontEnd;
bool (*untracedReadKey)(bool, PcKey*) = nullptr;

// Only waiting reads take a snapshot, so a poll for a pending key adds no entry. The saved reader
// then gets the same arguments.
bool TracedReadKey(bool wait, PcKey* key) {
    if (wait) {
        screensAtKeys.push_back(CurrentScreen());
    }
    return untracedReadKey(wait, key);
}

// untracedReadKey is saved before readKey is overwritten. Swapping the order would make
// TracedReadKey call itself.
void TraceKeys() {
    screensAtKeys.clear();
    tracedFrontEnd = PlatformFrontEnd();
    untracedReadKey = tracedFrontEnd.readKey;
    tracedFrontEnd.readKey = TracedReadKey;
    PlatformSelectFrontEnd(&tracedFrontEnd);
}

// Names lie at the start of the block, each in an 8-byte slot: the sprites'
// first, then the sounds'; the rest of the block is empty strings.
constexpr int NameSlot = 8;

// Copies the bytes without a terminating zero, so each name has to fit inside its 8-byte slot.
void PutString(GameTables& tables, int offset, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        tables.text[static_cast<size_t>(offset) + i] = static_cast<uint8_t>(text[i]);
    }
}

// Values depend on the index so a test can tell records apart; for example, thing t gets ID 3000 +
// t and hit points 100 + t.
void FillFixture() {
    GameTables& tables = Tables();
    const VersionProfile& profile = CurrentProfile();
    for (int p = 0; p < profile.spriteCount; ++p) {
        PutString(tables, FixtureSpriteOffset(p), FixtureSpriteName(p));
        SetSpritePointer(tables, p, TextOffsetToPointer(FixtureSpriteOffset(p)));
    }
    // Sound numbers start at 1 but records at 0, so sound s goes into record s - 1. Sound 1 gets
    // value 61 and zeroOne 1.
    for (int s = 1; s <= profile.soundCount; ++s) {
        PutString(tables, FixtureSoundOffset(s), FixtureSoundName(s));
        SetSoundValue(tables, s - 1, SoundField::namePointer,
                      TextOffsetToPointer(FixtureSoundOffset(s)));
        SetSoundValue(tables, s - 1, SoundField::zeroOne, s % 2);
        SetSoundValue(tables, s - 1, SoundField::value, 60 + s);
    }
    // Frame f gets sprite f % spriteCount and sub-number f % 4. Its next frame wraps to 0 after
    // the last frame.
    for (int f = 0; f < profile.frameCount; ++f) {
        SetFrameValue(tables, f, FrameField::spriteNumber, f % profile.spriteCount);
        SetFrameValue(tables, f, FrameField::spriteSubNumber, f % 4);
        SetFrameValue(tables, f, FrameField::duration, f % 10);
        SetFrameValue(tables, f, FrameField::codePointer, 0x1000 + f);
        SetFrameValue(tables, f, FrameField::nextFrame, (f + 1) % profile.frameCount);
    }
    // The executable's things; the last slot (the clipboard) stays zero.
    for (int t = 0; t < profile.thingSlots - 1; ++t) {
        SetThingValue(tables, t, ThingField::idNumber, 3000 + t);
        SetThingValue(tables, t, ThingField::hitPoints, 100 + t);
        SetThingValue(tables, t, ThingField::speed, 8);
        SetThingValue(tables, t, ThingField::width, 20 << 16);
        SetThingValue(tables, t, ThingField::height, 56 << 16);
        SetThingValue(tables, t, ThingField::mass, 100);
        SetThingValue(tables, t, ThingField::missileDamage, t % 5);
        SetThingValue(tables, t, ThingField::alertSound, 1 + t % profile.soundCount);
        SetThingValue(tables, t, ThingField::normalFrame, 1 + t);
        SetThingValue(tables, t, ThingField::movingFrame, 2 + t);
    }
    for (int w = 0; w < profile.weaponCount; ++w) {
        // Weapon 0 gets ammo type 5. Weapons 1 to 4 get types 0 to 3 and the cycle repeats, so
        // weapons 1 and 5 share type 0.
        SetWeaponValue(tables, w, WeaponField::ammoType, w == 0 ? 5 : (w - 1) % 4);
        for (int field = WeaponField::bobbing1Frame; field <= WeaponField::firingFrame; ++field) {
            SetWeaponValue(tables, w, field, 10 * w + field);
        }
    }
    for (int a = 0; a < profile.ammoCount; ++a) {
        SetMaxAmmo(tables, a, 200 + a);
        SetAmmoPerItem(tables, a, 10 + a);
    }
}

} // namespace

std::string FixtureSpriteName(int sprite) {
    char name[8];
    // sprite % 1000 keeps three digits, so "S" plus the digits and the terminating zero fit the
    // 8-byte buffer.
    std::snprintf(name, sizeof name, "S%03d", sprite % 1000);
    return name;
}

std::string FixtureSoundName(int sound) {
    return "snd" + std::to_string(sound);
}

int FixtureSpriteOffset(int sprite) {
    return sprite * NameSlot;
}

// Sound s comes right after the sprites: sound 1 takes slot spriteCount, so its name starts at
// spriteCount * 8.
int FixtureSoundOffset(int sound) {
    return (CurrentProfile().spriteCount + sound - 1) * NameSlot;
}

// Entry 0 is the screen under the key that closes the opening box, so key k after it is entry k +
// 1. A missing entry fails the check and returns an empty shot instead of reading past the vector.
const ScreenShot& Shot(size_t k) {
    const std::vector<ScreenShot>& shots = ScreensAtKeys();
    EXPECT_LT(k + 1, shots.size());
    static const ScreenShot empty;
    return k + 1 < shots.size() ? shots[k + 1] : empty;
}

void TraceScreensAtKeys() {
    TraceKeys();
}

void StartEditorFixture(int profileIndex, std::string_view script) {
    // These ASSERTs return from this void function on failure, so the later steps are skipped.
    ASSERT_TRUE(ResetRun());
    ASSERT_TRUE(SetCurrentProfileIndex(profileIndex));
    // Each profile's first release: Doom 1.2, Doom 1.666, Doom II 1.666.
    ASSERT_TRUE(SetCurrentVersionCode(profileIndex));
    const VersionProfile& profile = CurrentProfile();
    EditorSetLastNumbers(profile.thingSlots, profile.weaponCount, profile.frameCount,
                         profile.soundCount, profile.spriteCount, profile.textStringCount);
    FillFixture();
    HeadlessStart(script);
    TraceScreensAtKeys();
}

std::string StartEditorWithExecutable(int profileIndex, std::string_view script,
                                      const std::string& directory) {
    // Profile 0 is Doom 1.2's; profiles 1 and 2 those of Doom 1.666 and Doom II 1.666.
    constexpr std::size_t ReleaseSizes[] = {580391, 687001, 686921};
    const std::string path = directory + "/doom.exe";
    // The file is written before StartEditorFixture resets state. It is opened and given the
    // fixture's tables only after the fixture is filled.
    WriteStandInExe(path, ReleaseSizes[profileIndex]);
    StartEditorFixture(profileIndex, script);
    EXPECT_TRUE(OpenExecutable(path));
    EXPECT_TRUE(WriteTables());
    return path;
}

// Cell (c, row) is at byte ((row - 1) * 80 + c - 1) * 2, with its attribute one byte after; row 2,
// column 1 is byte 160. Characters are converted from CP437 to UTF-8.
std::string ScreenShot::Row(int row) const {
    std::string text;
    for (int c = 1; c <= 80; ++c) {
        Cp437AppendUtf8(text, cells[static_cast<size_t>(((row - 1) * 80 + (c - 1)) * 2)]);
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

std::string ScreenShot::Text(int column, int row, int length) const {
    std::string text;
    // Unlike Row, returns raw code page bytes, and stops at column 80 even when length reaches
    // past it.
    for (int c = column; c < column + length && c <= 80; ++c) {
        text += static_cast<char>(cells[static_cast<size_t>(((row - 1) * 80 + (c - 1)) * 2)]);
    }
    return text;
}

uint8_t ScreenShot::Attr(int column, int row) const {
    return cells[static_cast<size_t>(((row - 1) * 80 + (column - 1)) * 2 + 1)];
}

bool ScreenShot::Shows(int column, int row) const {
    int c = 0;
    int r = 0;
    // Turns screen coordinates into the viewport's own 1-based ones before asking whether that
    // cell reached the terminal. The mapped position is thrown away.
    return ViewportScreenCell(view, column - view.left + 1, row - view.top + 1, &c, &r);
}

int ScreenShot::RowWithAttr(uint8_t attr) const {
    // Scans row by row, so the smallest matching row is returned.
    for (int row = 1; row <= 50; ++row) {
        for (int column = 1; column <= 80; ++column) {
            if (Attr(column, row) == attr) {
                return row;
            }
        }
    }
    return 0;
}

bool ScreenShot::Contains(std::string_view text) const {
    // Searches each row on its own, so text that runs from one row into the next is not found.
    for (int row = 1; row <= 50; ++row) {
        if (Text(1, row, 80).find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

ScreenShot CurrentScreen() {
    std::span<uint8_t> buffer = TextBuffer();
    ScreenShot shot;
    shot.cells.assign(buffer.begin(), buffer.end());
    shot.cells.resize(80 * 50 * 2, 0); // a 25-row screen reads as blank below
    shot.cursorShown = ConCursorShape() != ConCursorHidden;
    shot.cursorColumn = ConWhereX();
    shot.cursorRow = ConWhereY();
    shot.view = HeadlessViewport();
    // A termCols of 0 means no terminal size was followed, so there is nothing to dump.
    if (shot.view.termCols > 0) {
        shot.shown = ViewportDumpUtf8(shot.view);
    }
    return shot;
}

const std::vector<ScreenShot>& ScreensAtKeys() {
    return screensAtKeys;
}
