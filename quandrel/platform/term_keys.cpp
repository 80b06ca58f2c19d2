#include "platform/term_keys.h"

#include <curses.h>
#include <span>

#include "platform/cp437.h"

namespace {

struct KeyEntry {
    int curses;
    PcKey key;
};

constexpr PcKey Extended(int scan) {
    return PcKey{0, static_cast<uint8_t>(scan)};
}

// Terminal key codes and the PC keys they are. The keypad's own codes and
// Find/Select (sent by some terminals for Home/End) count as the PC's keys.
const KeyEntry kKeyCodes[] = {
    {KEY_F(1), Extended(KeyF1)},
    {KEY_F(2), Extended(KeyF1 + 1)},
    {KEY_F(3), Extended(KeyF1 + 2)},
    {KEY_F(4), Extended(KeyF1 + 3)},
    {KEY_F(5), Extended(KeyF1 + 4)},
    {KEY_F(6), Extended(KeyF1 + 5)},
    {KEY_F(7), Extended(KeyF1 + 6)},
    {KEY_F(8), Extended(KeyF1 + 7)},
    {KEY_F(9), Extended(KeyF1 + 8)},
    {KEY_F(10), Extended(KeyF10)},
    {KEY_F(11), Extended(KeyF11)},
    {KEY_F(12), Extended(KeyF12)},
    {KEY_HOME, Extended(KeyHome)},
    {KEY_A1, Extended(KeyHome)},
    {KEY_FIND, Extended(KeyHome)},
    {KEY_UP, Extended(KeyUp)},
    {KEY_PPAGE, Extended(KeyPgUp)},
    {KEY_A3, Extended(KeyPgUp)},
    {KEY_LEFT, Extended(KeyLeft)},
    {KEY_B2, Extended(KeyCenter)},
    {KEY_RIGHT, Extended(KeyRight)},
    {KEY_END, Extended(KeyEnd)},
    {KEY_C1, Extended(KeyEnd)},
    {KEY_SELECT, Extended(KeyEnd)},
    {KEY_DOWN, Extended(KeyDown)},
    {KEY_NPAGE, Extended(KeyPgDn)},
    {KEY_C3, Extended(KeyPgDn)},
    {KEY_IC, Extended(KeyIns)},
    {KEY_DC, Extended(KeyDel)},
    {KEY_BTAB, Extended(KeyShiftTab)},
    {KEY_BACKSPACE, PcKey{KeyBackspace, 0}},
    {KEY_ENTER, PcKey{KeyEnter, 0}},
};

// Characters the terminal sends for PC keys of another code.
const KeyEntry kCharacters[] = {
    {'\n', PcKey{KeyEnter, 0}},
    {'\r', PcKey{KeyEnter, 0}},
    {0x7F, PcKey{KeyBackspace, 0}}, // the Backspace key of most terminals
};

} // namespace

bool TermDecodeKey(bool isKeyCode, int value, PcKey* key) {
    for (const KeyEntry& entry : isKeyCode ? std::span<const KeyEntry>(kKeyCodes)
                                           : std::span<const KeyEntry>(kCharacters)) {
        if (entry.curses == value) {
            *key = entry.key;
            return true;
        }
    }
    if (isKeyCode || value <= 0) {
        return false;
    }
    const int code = Cp437FromUnicode(static_cast<char32_t>(value));
    if (code <= 0) {
        return false;
    }
    *key = PcKey{static_cast<uint8_t>(code), 0};
    return true;
}
