#pragma once

#include <cstdint>

#include "platform/console/pc_key.h"

// The PC keyboard as the console library offers it: one key at a time without
// echo (the codes are in pc_key.h).

// Waits for and returns the next code (0..255). The display is brought up to
// date first. Mouse events that come first are dropped: a loop that reads
// keys does nothing with them.
int KeyRead();

// As KeyRead, for a loop that acts on the mouse too: a mouse event gives
// KeyMouse and fills *mouse.
constexpr int KeyMouse = 256;
int KeyReadOrMouse(MouseEvent* mouse);

// True when a code is waiting to be read; never waits. The display is brought
// up to date first. Mouse events do not count and stay queued.
bool KeyWaiting();

// Whether mouse events can come (the terminal reports the mouse); set by the
// front end.
bool KeyMouseActive();
void KeySetMouseActive(bool active);

// Forgets any half-read extended key and queued keys and mouse events.
void KeyReset();
