#include "platform/console/keyboard.h"

#include <algorithm>
#include <deque>

#include "platform/console/frontend.h"

namespace {

struct KeyboardState {
    // Keys and mouse events taken from the front end and not read yet (a
    // poll found them), in the order they came.
    std::deque<PcKey> pending;
    // The scan code of an extended key whose 0 has been read, or -1.
    int scanDue = -1;
    bool mouseActive = false;
};

KeyboardState gKeys;

bool IsMouse(const PcKey& key) {
    return key.mouse.action != MouseAction::None;
}

// The next key or mouse event, waiting for one.
PcKey NextInput() {
    if (!gKeys.pending.empty()) {
        const PcKey key = gKeys.pending.front();
        gKeys.pending.pop_front();
        return key;
    }
    PcKey key;
    if (!PlatformFrontEnd().readKey(true, &key)) {
        key = PcKey{KeyEsc, 0}; // input has ended for good: leave whatever asked
    }
    return key;
}

} // namespace

int KeyReadOrMouse(MouseEvent* mouse) {
    PlatformFrontEnd().present();
    if (gKeys.scanDue >= 0) {
        const int scan = gKeys.scanDue;
        gKeys.scanDue = -1;
        return scan;
    }
    const PcKey key = NextInput();
    if (IsMouse(key)) {
        *mouse = key.mouse;
        return KeyMouse;
    }
    if (key.code == 0) {
        gKeys.scanDue = key.scan;
    }
    return key.code;
}

int KeyRead() {
    for (;;) {
        MouseEvent mouse;
        const int code = KeyReadOrMouse(&mouse);
        if (code != KeyMouse) {
            return code;
        }
    }
}

bool KeyWaiting() {
    const FrontEnd& frontEnd = PlatformFrontEnd();
    frontEnd.present();
    const auto keyPending = [] {
        return gKeys.scanDue >= 0 ||
               std::any_of(gKeys.pending.begin(), gKeys.pending.end(),
                           [](const PcKey& waiting) { return !IsMouse(waiting); });
    };
    PcKey key;
    while (!keyPending() && frontEnd.readKey(false, &key)) {
        gKeys.pending.push_back(key);
    }
    return keyPending();
}

bool KeyMouseActive() {
    return gKeys.mouseActive;
}

void KeySetMouseActive(bool active) {
    gKeys.mouseActive = active;
}

void KeyReset() {
    gKeys = KeyboardState{};
}
