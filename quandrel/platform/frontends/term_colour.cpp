/*
 * Maps PC and VGA colours to what a terminal shows: PC text colours to ANSI order, 6-bit VGA
 * palette entries to 8-bit RGB, and RGB to the nearest colour of a 256- or 16-colour terminal
 * palette by squared distance. The usual path is TermPaletteRgb, then TermColourCode for the
 * terminal's depth, then TermColourParameters for the escape sequence.
 */
#include "platform/frontends/term_colour.h"

#include <array>
#include <cstdlib>

namespace {

// PC colour order is blue-green-red in the low bits; the terminal's is red-green-blue.
constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

// The steps of the 256-colour palette's cube.
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

// The 16 basic colours as most terminals show them (the PC's own values).
constexpr std::array<std::array<int, 3>, 16> kBasic = {{
    {0, 0, 0},
    {170, 0, 0},
    {0, 170, 0},
    {170, 85, 0},
    {0, 0, 170},
    {170, 0, 170},
    {0, 170, 170},
    {170, 170, 170},
    {85, 85, 85},
    {255, 85, 85},
    {85, 255, 85},
    {255, 255, 85},
    {85, 85, 255},
    {255, 85, 255},
    {85, 255, 255},
    {255, 255, 255},
}};

// Squared distance suffices for comparing; at most 3 x 255 x 255 = 195075, well inside int.
int Distance(int r1, int g1, int b1, int r2, int g2, int b2) {
    return (r1 - r2) * (r1 - r2) + (g1 - g2) * (g1 - g2) + (b1 - b2) * (b1 - b2);
}

// A tie goes to the lower step because of the strict <: 115 is 20 from both 95 and 135 and gives
// step 1.
int NearestCubeStep(int value) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
        if (std::abs(kCubeLevels[i] - value) < std::abs(kCubeLevels[best] - value)) {
            best = i;
        }
    }
    return best;
}

} // namespace

// The low three bits are reordered and the bright bit (8) kept: PC 9, bright blue, gives 4 + 8 =
// 12.
int TermAnsiOfPcColour(int pcColour) {
    return kAnsiOfPc[pcColour & 7] + (pcColour & 8);
}

int TermNearest256(uint8_t red, uint8_t green, uint8_t blue) {
    const int r = NearestCubeStep(red);
    const int g = NearestCubeStep(green);
    const int b = NearestCubeStep(blue);
    const int cubeDistance =
        Distance(red, green, blue, kCubeLevels[r], kCubeLevels[g], kCubeLevels[b]);
    // Grey ramp 232..255: levels 8, 18, ..., 238.
    const int average = (red + green + blue) / 3;
    // (average - 3) / 10 rounds (average - 8) / 10 to the nearest step: average 128 gives 12,
    // level 128; average 255 gives 25, clamped to 23.
    int grey = (average - 3) / 10;
    grey = grey < 0 ? 0 : (grey > 23 ? 23 : grey);
    const int level = 8 + grey * 10;
    // A grey wins only when strictly nearer: for (128,128,128) the cube gives 135 per component at
    // distance 147, while grey level 128 is exact, so 244.
    if (Distance(red, green, blue, level, level, level) < cubeDistance) {
        return 232 + grey;
    }
    return 16 + r * 36 + g * 6 + b;
}

int TermNearest16(uint8_t red, uint8_t green, uint8_t blue) {
    int best = 0;
    for (int i = 1; i < 16; ++i) {
        if (Distance(red, green, blue, kBasic[i][0], kBasic[i][1], kBasic[i][2]) <
            Distance(red, green, blue, kBasic[best][0], kBasic[best][1], kBasic[best][2])) {
            best = i;
        }
    }
    return best;
}

uint32_t TermPaletteRgb(std::span<const uint8_t> palette, size_t colour) {
    uint32_t rgb = 0;
    for (size_t c = 0; c < 3; ++c) {
        // Only the low six bits count; 32 becomes (32 x 255 + 31) / 63 = 130 and 63 becomes 255.
        // `colour` must be below palette.size() / 3.
        const uint32_t six = palette[colour * 3 + c] & 0x3F;
        rgb = (rgb << 8) | ((six * 255 + 31) / 63); // 6-bit register values to 8 bits, rounded
    }
    return rgb;
}

uint32_t TermColourCode(uint32_t rgb, TermColourDepth depth) {
    const auto red = static_cast<uint8_t>(rgb >> 16);
    const auto green = static_cast<uint8_t>(rgb >> 8);
    const auto blue = static_cast<uint8_t>(rgb);
    switch (depth) {
    case TermColoursDirect:
        return rgb;
    case TermColours256:
        return static_cast<uint32_t>(TermNearest256(red, green, blue));
    case TermColours16:
        break;
    }
    return static_cast<uint32_t>(TermNearest16(red, green, blue));
}

std::string TermColourParameters(uint32_t code, TermColourDepth depth, TermLayer layer) {
    const bool background = layer == TermLayer::Background;
    switch (depth) {
    case TermColoursDirect:
        return std::string(background ? "48;2;" : "38;2;") + std::to_string(code >> 16 & 0xFF) +
               ";" + std::to_string(code >> 8 & 0xFF) + ";" + std::to_string(code & 0xFF);
    case TermColours256:
        return std::string(background ? "48;5;" : "38;5;") + std::to_string(code);
    case TermColours16:
        break;
    }
    // Codes 0..7 take 30..37 and 8..15 take 90..97, plus 10 for the background: code 12 as
    // background gives 104.
    const int base = (code < 8 ? 30 : 90) + (background ? 10 : 0);
    return std::to_string(base + static_cast<int>(code & 7));
}
