#pragma once

#include <string_view>

#include "platform/console/pc_key.h"

// The device behind the platform layer: a real terminal or the headless front
// end of the tests. The rest of the layer keeps the screen state; a front end
// only shows it and supplies keys.

struct FrontEnd {
    // The program takes the display (first video mode switch).
    void (*takeDisplay)();
    // Brings the device up to date with the text buffer or the frame buffer.
    void (*present)();
    // Next key; with wait false returns false at once when none is there.
    bool (*readKey)(bool wait, PcKey* key);
    // Output before the display is taken, and the stream's cursor moves.
    void (*streamWrite)(std::string_view text);
    void (*streamMoveBack)(int columns);
    void (*streamClearEol)();
    // Hands the terminal to a child process and takes it back.
    void (*suspend)();
    void (*resume)();
};

// The front end in use: the program selects one (the terminal in main, the
// headless one in the tests) before anything is shown or read.
const FrontEnd& PlatformFrontEnd();
void PlatformSelectFrontEnd(const FrontEnd* frontEnd);

// True once the program has taken the display.
bool PlatformDisplayTaken();
void PlatformSetDisplayTaken(bool taken);
