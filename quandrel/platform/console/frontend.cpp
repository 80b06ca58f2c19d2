#include "platform/console/frontend.h"

#include <cstdio>
#include <cstdlib>

namespace {

const FrontEnd* gFrontEnd = nullptr;
bool gDisplayTaken = false;

} // namespace

const FrontEnd& PlatformFrontEnd() {
    if (gFrontEnd == nullptr) {
        // A program or test that shows nothing has not chosen where to show
        // it; there is no device to fall back on.
        std::fputs("no front end selected\n", stderr);
        std::abort();
    }
    return *gFrontEnd;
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
