#pragma once

#include "platform/keyboard.h"

// Turns what the terminal library read (a key code such as KEY_F(1), or a
// character) into the PC key it stands for. False when it stands for none.
bool TermDecodeKey(bool isKeyCode, int value, PcKey* key);
