#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/viewport.h"

// Small, recognisable tables for the editor's tests, the editor state as
// start-up leaves it, and the headless front end with a key script whose
// screens are kept each time the editor waits for a key.

// Sprite i is named "S" + three digits ("S007"), sound number s "snd" + s.
std::string FixtureSpriteName(int sprite);
std::string FixtureSoundName(int sound);

// Text offset of a fixture sprite's name and of a fixture sound's name.
int FixtureSpriteOffset(int sprite);
int FixtureSoundOffset(int sound);

// Resets the program's state, selects the profile, fills every table with the
// fixture and starts the headless front end with the key script.
void StartEditorFixture(int profileIndex, std::string_view script);

// As StartEditorFixture, with an executable of the profile's release size in
// `directory` ("doom.exe") that already holds the fixture's tables, opened as
// start-up opens it. Returns its path.
std::string StartEditorWithExecutable(int profileIndex, std::string_view script,
                                      const std::string& directory);

// One look at the text screen: its 80 x 50 cells as characters and attributes,
// the cursor, and the window a followed terminal size showed of it
// (HeadlessFollowViewport; view.termCols is 0 when none was followed).
struct ScreenShot {
    std::vector<uint8_t> cells = std::vector<uint8_t>(80 * 50 * 2, 0); // character, attribute
    bool cursorShown = false;
    int cursorColumn = 0;
    int cursorRow = 0;
    Viewport view;
    std::string shown;              // what that terminal showed (ViewportDumpUtf8)
    std::string Row(int row) const; // UTF-8, trailing blanks removed
    std::string Text(int column, int row, int length) const; // raw characters
    uint8_t Attr(int column, int row) const;
    bool Contains(std::string_view text) const;
    // Whether the followed terminal showed the cell.
    bool Shows(int column, int row) const;
    // The first row holding a cell in the attribute; 0 when none does.
    int RowWithAttr(uint8_t attr) const;
};

// The screen now.
ScreenShot CurrentScreen();

// The screens seen each time the program waited for a key since the fixture
// started: shot k is the screen on which key k of the script was pressed.
const std::vector<ScreenShot>& ScreensAtKeys();

// For scripts that begin with a key closing the editor's opening about box:
// the screen on which key k after it was pressed.
const ScreenShot& Shot(size_t k);

// Starts keeping the screens at keys afresh, for a test that starts the
// headless front end itself (StartEditorFixture does this).
void TraceScreensAtKeys();
