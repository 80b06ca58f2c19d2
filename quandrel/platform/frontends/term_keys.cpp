#include "platform/frontends/term_keys.h"

#include <cstring>
#include <curses.h>
#include <span>

#include "platform/console/cp437.h"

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

// Alt and a key of the US keyboard: its scan code whether Shift was held or
// not, so both characters of a key are listed.
struct AltEntry {
    const char* characters;
    int scan;
};
const AltEntry kAltCharacters[] = {
    {"\x1b", 1}, {"1!", 120}, {"2@", 121}, {"3#", 122}, {"4$", 123}, {"5%", 124}, {"6^", 125},
    {"7&", 126}, {"8*", 127}, {"9(", 128}, {"0)", 129}, {"-_", 130}, {"=+", 131}, {"\x7f\b", 14},
    {"\t", 165}, {"qQ", 16},  {"wW", 17},  {"eE", 18},  {"rR", 19},  {"tT", 20},  {"yY", 21},
    {"uU", 22},  {"iI", 23},  {"oO", 24},  {"pP", 25},  {"[{", 26},  {"]}", 27},  {"\r\n", 28},
    {"aA", 30},  {"sS", 31},  {"dD", 32},  {"fF", 33},  {"gG", 34},  {"hH", 35},  {"jJ", 36},
    {"kK", 37},  {"lL", 38},  {";:", 39},  {"'\"", 40}, {"`~", 41},  {"\\|", 43}, {"zZ", 44},
    {"xX", 45},  {"cC", 46},  {"vV", 47},  {"bB", 48},  {"nN", 49},  {"mM", 50},  {",<", 51},
    {".>", 52},  {"/?", 53},
};

// Terminal key codes and the scan codes of the same keys with Alt.
const KeyEntry kAltKeyCodes[] = {
    {KEY_F(1), Extended(104)},  {KEY_F(2), Extended(105)},     {KEY_F(3), Extended(106)},
    {KEY_F(4), Extended(107)},  {KEY_F(5), Extended(108)},     {KEY_F(6), Extended(109)},
    {KEY_F(7), Extended(110)},  {KEY_F(8), Extended(111)},     {KEY_F(9), Extended(112)},
    {KEY_F(10), Extended(113)}, {KEY_F(11), Extended(139)},    {KEY_F(12), Extended(140)},
    {KEY_HOME, Extended(151)},  {KEY_UP, Extended(152)},       {KEY_PPAGE, Extended(153)},
    {KEY_LEFT, Extended(155)},  {KEY_RIGHT, Extended(157)},    {KEY_END, Extended(159)},
    {KEY_DOWN, Extended(160)},  {KEY_NPAGE, Extended(161)},    {KEY_IC, Extended(162)},
    {KEY_DC, Extended(163)},    {KEY_BACKSPACE, Extended(14)}, {KEY_ENTER, Extended(28)},
};

bool FindKey(std::span<const KeyEntry> table, int value, PcKey* key) {
    for (const KeyEntry& entry : table) {
        if (entry.curses == value) {
            *key = entry.key;
            return true;
        }
    }
    return false;
}

// Reads an escape sequence to its end after its introducer: a control
// sequence ends with a byte 0x40..0x7E, a single-shift sequence after one character.
void SkipSequence(int introducer, const TermReadNext& next) {
    for (;;) {
        const TermRead read = next(true);
        if (!read.got || read.isKeyCode || introducer == 'O' ||
            (read.value >= 0x40 && read.value <= 0x7E)) {
            return;
        }
    }
}

} // namespace

// Function keys with Shift, Ctrl, Ctrl+Shift and Alt, which terminals number
// F13..F24, F25..F36, F37..F48 and F49..F60: the PC's codes of F1..F10
// (F11, F12) with Shift, Ctrl and Alt; Ctrl+Shift counts as Ctrl.
bool DecodeModifiedFunctionKey(int value, PcKey* key) {
    const int number = value - KEY_F0; // 13..60
    if (number < 13 || number > 60) {
        return false;
    }
    constexpr int kF1[] = {84, 94, 94, 104}; // Shift, Ctrl, Ctrl+Shift, Alt + F1
    constexpr int kF11[] = {135, 137, 137, 139};
    const int modifier = (number - 13) / 12;
    const int f = (number - 13) % 12; // 0 for F1
    *key = Extended(f < 10 ? kF1[modifier] + f : kF11[modifier] + f - 10);
    return true;
}

bool TermDecodeKey(bool isKeyCode, int value, PcKey* key) {
    if (isKeyCode && DecodeModifiedFunctionKey(value, key)) {
        return true;
    }
    if (FindKey(isKeyCode ? std::span<const KeyEntry>(kKeyCodes)
                          : std::span<const KeyEntry>(kCharacters),
                value, key)) {
        return true;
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

bool TermDecodeAltKey(bool isKeyCode, int value, PcKey* key) {
    if (isKeyCode) {
        return FindKey(kAltKeyCodes, value, key);
    }
    if (value <= 0 || value > 0x7F) {
        return false;
    }
    for (const AltEntry& entry : kAltCharacters) {
        if (std::strchr(entry.characters, value) != nullptr) {
            *key = Extended(entry.scan);
            return true;
        }
    }
    return false;
}

bool TermDecodeInput(const TermRead& first, const TermReadNext& next, PcKey* key) {
    if (first.isKeyCode || first.value != KeyEsc) {
        return TermDecodeKey(first.isKeyCode, first.value, key);
    }
    const TermRead after = next(false);
    if (!after.got) {
        *key = PcKey{KeyEsc, 0};
        return true;
    }
    if (!after.isKeyCode && (after.value == '[' || after.value == 'O')) {
        const TermRead more = next(true);
        if (!more.got) {
            return TermDecodeAltKey(false, after.value, key); // Alt+[ or Alt+O
        }
        if (after.value == '[' && !more.isKeyCode && (more.value < 0x40 || more.value > 0x7E)) {
            SkipSequence('[', next);
        }
        return false;
    }
    return TermDecodeAltKey(after.isKeyCode, after.value, key);
}
