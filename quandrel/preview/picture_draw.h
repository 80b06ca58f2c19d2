#pragma once
// Drawing the game's column-based pictures on the graphics screen.

#include "preview/wad_lookup.h"

#include <cstdint>
#include <cstdio>
#include <span>

// Draws a picture lump with PutPixel: its origin at the screen's middle as
// the picture's offsets place it (a negative left offset centres it on its
// own middle, a negative top offset counts as 80; the top offset counts
// half). Every post of every column is drawn; nothing outside the lump is
// read. Returns 0, or -1 when memory for the lump cannot be had.
int DrawPicture(const WadEntry& entry, std::FILE* wad);

// The same, from the lump's bytes.
void DrawPictureBytes(std::span<const uint8_t> lump);
