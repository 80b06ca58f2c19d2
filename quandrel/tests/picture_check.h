#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string_view>
#include <vector>

// Reading back what a terminal shows of the graphics screen, and comparing
// it with the frame buffer pixel for pixel.

// An image of 0xRRGGBB pixels; -1 where a pixel's colour is not known.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<int32_t> pixels;
    int32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// Plays terminal output onto a screen of cols x rows cells: cursor
// positioning and moves forward, line feeds (to the next row's start, as
// capture-pane's rows are separated), repeats of the last character, the
// screen's clearing in the current background and colour sequences with
// 24-bit colours. Every cell's two halves as half
// blocks show them (upper half block, lower half block, blank, full block)
// become a pixel each: an image of cols x 2 * rows.
RgbImage HalfBlockPixels(std::string_view output, int cols, int rows);

// The part of an image whose colours are known (the smallest rectangle
// holding every known pixel).
RgbImage KnownPart(const RgbImage& image);

// The images sent with the kitty graphics protocol, in order (inflated
// where they were sent compressed; empty where that fails).
std::vector<RgbImage> KittyImages(std::string_view output);

// A sixel image as a terminal keeps it: the colour register of every pixel
// (-1 where none was set), and each register's colour in percent (red,
// green, blue).
struct SixelImage {
    RgbImage registers;
    std::map<int, std::array<int, 3>> colours;
};
// The sixel images in the output, in order.
std::vector<SixelImage> SixelImages(std::string_view output);

// The 320 x 200 graphics screen as its colour numbers (0 to 255).
RgbImage FrameColourNumbers(std::span<const uint8_t> frame);

// The 320 x 200 graphics screen in its palette (6-bit values).
RgbImage FrameImage(std::span<const uint8_t> frame, std::span<const uint8_t> palette);

// Whether `shown` is the frame's picture at a whole-number scale: the box of
// the pixels differing from colour 0 in both gives the scale and the place,
// and then every shown pixel must be the colour of the frame pixel it falls
// on (colour 0 beyond the screen's edges). Sets *scale.
testing::AssertionResult ShowsFrameExactly(const RgbImage& shown, const RgbImage& frame,
                                           int* scale);
