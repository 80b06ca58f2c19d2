#pragma once

#include <cstdint>

// What a front end delivers from the keyboard and the mouse, and the codes the
// editor reads: one key as the PC gives it. A character key gives its code
// page 437 code; an extended key gives 0, and the next read gives its scan code.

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

// What the mouse did, on a cell of the text screen (1-based column and row).
enum class MouseAction : uint8_t { None, Click, DoubleClick, WheelUp, WheelDown };
struct MouseEvent {
    MouseAction action = MouseAction::None;
    int col = 0;
    int row = 0;
};

// One key as the PC delivers it: code 0 means an extended key with its scan
// code. A front end delivers a mouse event in the same order as keys: then
// `mouse` tells it and the codes are not a key.
struct PcKey {
    uint8_t code = 0;
    uint8_t scan = 0;
    MouseEvent mouse{};
};
