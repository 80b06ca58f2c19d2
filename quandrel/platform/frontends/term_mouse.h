#pragma once

#include "platform/frontends/layer.h"

#include "platform/console/pc_key.h"

// The terminal's mouse, through the terminal library's mouse support.

// Turns mouse reporting on when the terminal has a mouse, and keeps the text
// that turns it off for every way out (the terminal library turns it off and
// on again around a child process itself). True when it is on.
bool TermMouseOn();

// What a mouse report of the terminal library (its button state bits) does:
// false for reports the program has no use for.
bool TermMouseAction(unsigned long bstate, MouseAction* action);
