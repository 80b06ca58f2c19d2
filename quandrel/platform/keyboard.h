#pragma once

#include <cstdint>

// The PC keyboard as the console library offers it: one key at a time without
// echo. A character key gives its code page 437 code; an extended key gives 0,
// and the next read gives its scan code.

constexpr int KeyBackspace = 8;
constexpr int KeyTab = 9;
constexpr int KeyEnter = 13;
constexpr int KeyEsc = 27;

// Scan codes of the extended keys (the code after the 0).
constexpr int KeyShiftTab = 15;
constexpr int KeyF1 = 59; // F2..F10 are 60..68
constexpr int KeyF10 = 68;
constexpr int KeyHome = 71;
constexpr int KeyUp = 72;
constexpr int KeyPgUp = 73;
constexpr int KeyLeft = 75;
constexpr int KeyCenter = 76;
constexpr int KeyRight = 77;
constexpr int KeyEnd = 79;
constexpr int KeyDown = 80;
constexpr int KeyPgDn = 81;
constexpr int KeyIns = 82;
constexpr int KeyDel = 83;
constexpr int KeyF11 = 133;
constexpr int KeyF12 = 134;

// One key as the PC delivers it: code 0 means an extended key with its scan code.
struct PcKey {
    uint8_t code = 0;
    uint8_t scan = 0;
};

// Waits for and returns the next code (0..255). The display is brought up to
// date first.
int KeyRead();

// True when a code is waiting to be read; never waits. The display is brought
// up to date first.
bool KeyWaiting();

// Forgets any half-read extended key and queued keys.
void KeyReset();
