/*
 * Checks the video module under the headless front end: graphics mode's 64000-byte frame and
 * 768-byte palette, six-bit palette loading, and that setting a mode, even the current one, clears
 * the frame and reloads the default palette.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/console/video.h"
#include "platform/frontends/headless.h"

namespace {

TEST(Video, PaletteTakesSixBitValuesAndModeSwitchReloadsTheDefault) {
    HeadlessStart("");
    EXPECT_TRUE(VideoSetMode(VideoGraphics));
    EXPECT_EQ(VideoMode(), VideoGraphics);
    EXPECT_EQ(VideoFrameBuffer().size(), 64000u);
    ASSERT_EQ(VideoPalette().size(), 768u);
    EXPECT_EQ(VideoPalette()[15 * 3], 63); // white is a default register

    std::vector<uint8_t> values(768);
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<uint8_t>(i);
    }
    VideoLoadPalette(values);
    EXPECT_EQ(VideoPalette()[63], 63);
    // Entry 64 held 64, whose six low bits are 0.
    EXPECT_EQ(VideoPalette()[64], 0);
    // Entry 767 held 767 % 256 = 255, masked with 0x3F to 63.
    EXPECT_EQ(VideoPalette()[767], 767 % 256 & 0x3F);

    VideoFrameBuffer()[63999] = 200;
    VideoSetMode(VideoGraphics);
    EXPECT_EQ(VideoFrameBuffer()[63999], 0);
    EXPECT_EQ(VideoPalette()[63], 0);
}

TEST(Video, UnknownModeChangesNothing) {
    HeadlessStart("");
    VideoSetMode(VideoText50);
    // A rejected mode leaves the earlier text mode in place.
    EXPECT_FALSE(VideoSetMode(0x12));
    EXPECT_EQ(VideoMode(), VideoText50);
}

} // namespace
