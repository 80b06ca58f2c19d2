/*
 * Holds the single editor state of the run, built with each screen's first shown number; since
 * EditorReset leaves every lastNumber at 0, EditorSetLastNumbers must follow it before views are
 * ranged.
 */
#include "screen/editor_state.h"

namespace {

// First number shown on each screen, by ScreenId: things, weapons and sounds
// count from 1, the others from 0.
constexpr std::array<int16_t, ScreenCount> FirstNumbers = {1, 1, 0, 1, 1, 0, 0};

EditorState MakeInitialState() {
    EditorState state;
    for (int i = 0; i < ScreenCount; ++i) {
        state.views[i].firstNumber = FirstNumbers[i];
    }
    return state;
}

EditorState editorState = MakeInitialState();

} // namespace

EditorState& Editor() {
    return editorState;
}

void EditorReset() {
    editorState = MakeInitialState();
}

ScreenView& EditorView(ScreenId screen) {
    return editorState.views[static_cast<int>(screen)];
}

ScreenView& CurrentView() {
    return EditorView(editorState.screen);
}

void EditorSetLastNumbers(int thingSlots, int weaponCount, int frameCount, int soundCount,
                          int spriteCount, int textStringCount) {
    // The thing, weapon and sound editors take the count as their last number; the frame, sprite
    // and text screens take count - 1.
    auto set = [](ScreenId screen, int value) {
        EditorView(screen).lastNumber = static_cast<int16_t>(value);
    };
    set(ScreenId::ThingEditor, thingSlots);
    set(ScreenId::WeaponEditor, weaponCount);
    set(ScreenId::FrameEditor, frameCount - 1);
    set(ScreenId::SoundEditor, soundCount);
    set(ScreenId::ThingList, thingSlots - 1);
    set(ScreenId::SpriteEditor, spriteCount - 1);
    set(ScreenId::TextEditor, textStringCount - 1);
}

// Example: a view numbered 1 to 120 has last index 119.
int LastIndex(const ScreenView& view) {
    return view.lastNumber - view.firstNumber;
}
