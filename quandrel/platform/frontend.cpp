/*
 * Keeps the selected front end and the display-taken flag for the platform layer; with none
 * selected, or null selected, PlatformFrontEnd falls back to the terminal front end.
 */
#include "platform/frontend.h"

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/terminal.h"
#include "platform/video.h"
#include "platform/viewport.h"

namespace {

const FrontEnd* gFrontEnd = nullptr;
bool gDisplayTaken = false;

} // namespace

const FrontEnd& PlatformFrontEnd() {
    return gFrontEnd ? *gFrontEnd : TerminalFrontEnd();
}

void PlatformSelectFrontEnd(const FrontEnd* frontEnd) {
    gFrontEnd = frontEnd;
}

bool PlatformDisplayTaken() {
    return gDisplayTaken;
}

void PlatformSetDisplayTaken(bool taken) {
    gDisplayTaken = taken;
}

void PlatformUseTerminal() {
    gFrontEnd = &TerminalFrontEnd();
}

// The selected front end is left in place.
void PlatformReset() {
    gDisplayTaken = false;
    VideoReset();
    ConReset();
    KeyReset();
    ViewportReset();
}
