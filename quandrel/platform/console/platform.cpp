/*
 * Returns the display flag and each console module (video, console, keyboard, viewport) to its
 * starting state in turn.
 */
#include "platform/console/platform.h"

#include "platform/console/console.h"
#include "platform/console/frontend.h"
#include "platform/console/keyboard.h"
#include "platform/console/video.h"
#include "platform/console/viewport.h"

void PlatformReset() {
    PlatformSetDisplayTaken(false);
    VideoReset();
    ConReset();
    KeyReset();
    ViewportReset();
}
