#pragma once

#include <array>
#include <cstdint>

// The editor's screens, numbered as the per-screen views and the copy
// command's object names are indexed.
enum class ScreenId : int {
    ThingEditor = 0,
    WeaponEditor = 1,
    FrameEditor = 2,
    SoundEditor = 3,
    ThingList = 4,
    SpriteEditor = 5,
    TextEditor = 6,
};
inline constexpr int ScreenCount = 7;

// Cursor and scroll position of one screen, in signed 16 bits like every
// record number the screens show.
struct ScreenView {
    int16_t itemIndex = 0;   // 0-based index of the current record
    int16_t fieldNumber = 1; // list screens: column 1..n; thing/weapon editor: row
    int16_t topIndex = 0;    // list screens: first visible record
    int16_t firstNumber = 0; // number shown for index 0
    int16_t lastNumber = 0;  // number shown for the last index
    int16_t panelMask = 0;   // thing editor: the panels (ThingPanel bits) to repaint next
};

// How much of the current screen the next repaint covers.
enum class RedrawLevel : int {
    None = 0, // nothing
    Rows = 1, // list screens: the rows next to the cursor; thing editor: the masked panels
    Page = 2, // every value on the screen
    Full = 3, // background, boxes, labels and values
};

// The thing editor's panel bits, kept in the thing editor's panelMask.
enum ThingPanel : int16_t {
    MainPanel = 1,
    SoundPanel = 2,
    FramePanel = 4,
    BitsPanel = 8,
    HeaderPanel = 16,
};
inline constexpr int16_t AllPanels = -1;

// Rows on a list page; the visible records are topIndex .. topIndex + ListPageRows - 1.
inline constexpr int ListPageRows = 38;

// Number formats of 32-bit values in the two bases.
inline constexpr const char* DecimalFormat = "%-11ld";
inline constexpr const char* HexFormat = "%-9lX";

struct EditorState {
    ScreenId screen = ScreenId::ThingEditor;
    std::array<ScreenView, ScreenCount> views{};
    RedrawLevel redrawLevel = RedrawLevel::Full;
    bool decimalMode = true;
    const char* numberFormat = DecimalFormat;
    int thingColumn = 0; // current column group of the thing editor, 0..4
    bool unsavedChanges = false;
};

// The one editor state of the run.
EditorState& Editor();

// Puts the editor state back to its initial values (views without lastNumber).
void EditorReset();

// The view of a screen, and the view of the current screen.
ScreenView& EditorView(ScreenId screen);
ScreenView& CurrentView();

// Sets every screen's lastNumber from the counts of the current profile.
void EditorSetLastNumbers(int thingSlots, int weaponCount, int frameCount, int soundCount,
                          int spriteCount, int textStringCount);

// The last valid index of a screen's view: lastNumber - firstNumber.
int LastIndex(const ScreenView& view);
