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

// A terminal's size in cells and a cell's size in pixels.
struct TerminalGeometry {
    int cols = 80;
    int rows = 24;
    int cellWidth = 10;
    int cellHeight = 20;
};

// Cells cols x rows from (col, row), counted from 0.
struct CellRect {
    int col = 0;
    int row = 0;
    int cols = 0;
    int rows = 0;
    bool operator==(const CellRect&) const = default;
};

// What a terminal with graphics shows after some output, as one canvas of
// cols * cellWidth x rows * cellHeight pixels: the cells (the screen's
// clearing in the current 24-bit background; -1 where never set) with each
// sixel image painted on them at its cursor's cell (a pixel no sixel sets
// keeps what is there; sixel pixels are their colour register's number),
// and over them kitty's images at their cursor's cell, each stretched over
// the c x r cells it names, those of a larger z-index above (images of
// one z-index that overlap are a failure: their order is the terminal's). A kitty image replaces
// one of the same id; deletions of all images or of one id take them away.
struct GraphicsPlayed {
    RgbImage pixels;
    std::vector<CellRect> images; // the cells each image was sent for, in order
    int deletions = 0;            // of every kitty image
    int kittyImages = 0;          // kitty images on the screen at the end
};
GraphicsPlayed PlayGraphics(std::string_view output, const TerminalGeometry& terminal);

// The 320 x 200 graphics screen as its colour numbers (0 to 255).
RgbImage FrameColourNumbers(std::span<const uint8_t> frame);

// The 320 x 200 graphics screen in its palette (6-bit values).
RgbImage FrameImage(std::span<const uint8_t> frame, std::span<const uint8_t> palette);

// Whether `shown` is the frame's picture at a whole-number scale: the box of
// the pixels differing from colour 0 in both gives the scale and the place,
// and then every shown pixel must be the colour of the frame pixel it falls
// on (colour 0 beyond the screen's edges). Sets *scale, and where given
// *x0 and *y0 to where the frame's pixel (0, 0) stands in `shown` (each
// frame pixel (x, y) then stands from (x0 + x * scale, y0 + y * scale)).
testing::AssertionResult ShowsFrameExactly(const RgbImage& shown, const RgbImage& frame, int* scale,
                                           int* x0 = nullptr, int* y0 = nullptr);
