#pragma once

#include "platform/frontends/layer.h"

#include <functional>

#include "platform/console/pc_key.h"

// Turns what the terminal library read (a key code such as KEY_F(1), or a
// character) into the PC key it stands for. False when it stands for none.
bool TermDecodeKey(bool isKeyCode, int value, PcKey* key);

// The key Alt and a character or key code make: the PC's extended key (code
// 0, the scan code of Alt and that key). False where the PC has none.
bool TermDecodeAltKey(bool isKeyCode, int value, PcKey* key);

// One read of the terminal library: a character or a key code, or nothing.
struct TermRead {
    bool got = false;
    bool isKeyCode = false;
    int value = 0;
};

// What followed a read: with soon false only what has arrived already, with
// soon true what arrives within the Esc delay.
using TermReadNext = std::function<TermRead(bool soon)>;

// Decodes the key that begins with `first`, reading what follows an Esc from
// `next`. Terminals send Alt and a key as Esc followed by the key: an Esc
// followed by a character or key gives the Alt key, and an escape sequence
// the terminal library does not know (a modified key of another terminal) is
// read to its end and gives no key. Only an Esc with nothing after it is Esc.
bool TermDecodeInput(const TermRead& first, const TermReadNext& next, PcKey* key);
