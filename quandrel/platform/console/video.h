#pragma once

#include <cstdint>
#include <span>

// The video BIOS modes and the VGA graphics memory.

constexpr int VideoText25 = 3;      // 80 x 25 colour text
constexpr int VideoText50 = 0x40;   // 80 x 50 colour text (the 43/50-line mode)
constexpr int VideoGraphics = 0x13; // 320 x 200, 256 colours

constexpr int VideoWidth = 320;
constexpr int VideoHeight = 200;
constexpr int VideoPaletteBytes = 768;

// Switches the display mode as the BIOS does: a text mode clears the text
// buffer and puts the cursor at (1, 1); the graphics mode clears the frame
// buffer to colour 0 and loads the default palette. The first switch takes
// the display from standard output. Returns false for an unknown mode, which
// changes nothing.
bool VideoSetMode(int mode);
int VideoMode();

// The graphics memory: 64000 bytes, pixel (x, y) at y * 320 + x.
std::span<uint8_t> VideoFrameBuffer();

// Loads colour registers 0.. from 6-bit values, three (red, green, blue) per
// register (bits above the sixth are dropped, as the DAC does).
void VideoLoadPalette(std::span<const uint8_t> values);

// The 256 colour registers, 768 6-bit values.
std::span<const uint8_t> VideoPalette();

// Brings the display up to date now (for animations that do not wait for keys).
void VideoPresent();

// Back to the state at program start: text mode 3 (not yet taken from
// standard output), frame buffer and palette cleared.
void VideoReset();
