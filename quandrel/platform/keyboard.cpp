#include "platform/keyboard.h"

#include <deque>

#include "platform/frontend.h"

namespace {

struct KeyboardState {
    // Codes already taken from the front end: an extended key's scan code, or
    // a key a poll found.
    std::deque<uint8_t> pending;
};

KeyboardState gKeys;

void Queue(const PcKey& key) {
    gKeys.pending.push_back(key.code);
    if (key.code == 0) {
        gKeys.pending.push_back(key.scan);
    }
}

} // namespace

int KeyRead() {
    const FrontEnd& frontEnd = PlatformFrontEnd();
    frontEnd.present();
    if (gKeys.pending.empty()) {
        PcKey key;
        if (!frontEnd.readKey(true, &key)) {
            key = PcKey{KeyEsc, 0}; // input has ended for good: leave whatever asked
        }
        Queue(key);
    }
    const int code = gKeys.pending.front();
    gKeys.pending.pop_front();
    return code;
}

bool KeyWaiting() {
    const FrontEnd& frontEnd = PlatformFrontEnd();
    frontEnd.present();
    if (gKeys.pending.empty()) {
        PcKey key;
        if (frontEnd.readKey(false, &key)) {
            Queue(key);
        }
    }
    return !gKeys.pending.empty();
}

void KeyReset() {
    gKeys = KeyboardState{};
}
