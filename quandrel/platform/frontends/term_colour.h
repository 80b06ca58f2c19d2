#pragma once

#include "platform/frontends/layer.h"

#include <cstdint>

// Colours of the PC in a terminal.

// The terminal colour (ANSI order: 0 black, 1 red, 2 green, 3 yellow, 4 blue,
// 5 magenta, 6 cyan, 7 white; 8..15 their bright forms) of a PC text colour 0..15.
int TermAnsiOfPcColour(int pcColour);

// The nearest colour of the 256-colour terminal palette (its 6 x 6 x 6 cube
// and grey ramp) to an RGB colour of 8-bit components.
int TermNearest256(uint8_t red, uint8_t green, uint8_t blue);

// The nearest of the 16 basic terminal colours (ANSI order) to an RGB colour.
int TermNearest16(uint8_t red, uint8_t green, uint8_t blue);
