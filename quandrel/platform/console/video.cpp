/*
 * Keeps the mode, the 320 by 200 frame buffer and the palette in one state value. A text-mode
 * switch resets the text buffer to the mode's rows and homes the cursor; a graphics switch clears
 * frame and palette and reloads the 16 PC colours. The first valid switch marks the display taken
 * and calls the front end's takeDisplay once; VideoReset clears state and text buffer but leaves
 * that flag.
 */
#include "platform/console/video.h"

#include <algorithm>
#include <array>

#include "platform/console/console.h"
#include "platform/console/frontend.h"
#include "platform/console/text_screen.h"

namespace {

struct VideoState {
    int mode = VideoText25;
    std::array<uint8_t, VideoWidth * VideoHeight> frame{};
    std::array<uint8_t, VideoPaletteBytes> palette{};
};

VideoState gVideo;

// The 16 colours of the PC as 6-bit red, green, blue: the first registers of
// the palette a mode switch loads.
constexpr std::array<uint8_t, 48> kPcColours = {
    0,  0,  0,  0,  0,  42, 0,  42, 0,  0,  42, 42, 42, 0,  0,  42, 0,  42, 42, 21, 0,  42, 42, 42,
    21, 21, 21, 21, 21, 63, 21, 63, 21, 21, 63, 63, 63, 21, 21, 63, 21, 63, 63, 63, 21, 63, 63, 63,
};

} // namespace

bool VideoSetMode(int mode) {
    if (mode != VideoText25 && mode != VideoText50 && mode != VideoGraphics) {
        return false;
    }
    if (!PlatformDisplayTaken()) {
        PlatformSetDisplayTaken(true);
        PlatformFrontEnd().takeDisplay();
    }
    gVideo.mode = mode;
    if (mode == VideoGraphics) {
        gVideo.frame.fill(0);
        gVideo.palette.fill(0);
        // Only registers 0..15 get these colours; the other 240 stay 0 from the fill above.
        std::copy(kPcColours.begin(), kPcColours.end(), gVideo.palette.begin());
    } else {
        TextReset(mode == VideoText50 ? 50 : 25);
        ConGotoXY(1, 1);
    }
    return true;
}

int VideoMode() {
    return gVideo.mode;
}

std::span<uint8_t> VideoFrameBuffer() {
    return gVideo.frame;
}

void VideoLoadPalette(std::span<const uint8_t> values) {
    const size_t count = std::min(values.size(), gVideo.palette.size());
    for (size_t i = 0; i < count; ++i) {
        // Example: 0x7F becomes 0x3F; values past 768 are ignored.
        gVideo.palette[i] = values[i] & 0x3F;
    }
}

std::span<const uint8_t> VideoPalette() {
    return gVideo.palette;
}

void VideoPresent() {
    PlatformFrontEnd().present();
}

void VideoReset() {
    gVideo = VideoState{};
    TextReset(25);
}
