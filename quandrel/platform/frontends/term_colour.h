#pragma once

#include "platform/frontends/layer.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// Colours of the PC in a terminal.

// The terminal colour (ANSI order: 0 black, 1 red, 2 green, 3 yellow, 4 blue,
// 5 magenta, 6 cyan, 7 white; 8..15 their bright forms) of a PC text colour 0..15.
int TermAnsiOfPcColour(int pcColour);

// The nearest colour of the 256-colour terminal palette (its 6 x 6 x 6 cube
// and grey ramp) to an RGB colour of 8-bit components.
int TermNearest256(uint8_t red, uint8_t green, uint8_t blue);

// The nearest of the 16 basic terminal colours (ANSI order) to an RGB colour.
int TermNearest16(uint8_t red, uint8_t green, uint8_t blue);

enum TermColourDepth { TermColours16, TermColours256, TermColoursDirect };

// The 8-bit RGB (0xRRGGBB) of a colour of the VGA palette (6-bit values, three to a colour).
uint32_t TermPaletteRgb(std::span<const uint8_t> palette, size_t colour);

// How the terminal is told a colour in its depth: 0xRRGGBB in direct colour,
// else the index of the nearest of its colours.
uint32_t TermColourCode(uint32_t rgb, TermColourDepth depth);

// The Select Graphic Rendition parameters ("38;2;r;g;b", "48;5;n", "31", ...)
// that make a colour code the foreground or the background.
enum class TermLayer { Foreground, Background };
std::string TermColourParameters(uint32_t code, TermColourDepth depth, TermLayer layer);
