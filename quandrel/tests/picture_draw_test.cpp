// Drawing column-based pictures on the graphics screen.

#include "platform/console/video.h"
#include "platform/frontends/headless.h"
#include "preview/picture_draw.h"
#include "wad_builder.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct Post {
    int row;
    std::vector<uint8_t> pixels;
};
using Column = std::vector<Post>;

// A picture lump: header, column offsets, then each column's posts and its
// terminator, in order.
std::vector<uint8_t> Picture(int left, int top, const std::vector<Column>& columns) {
    std::vector<uint8_t> lump;
    PutLe16(lump, static_cast<int>(columns.size()));
    PutLe16(lump, 64);
    PutLe16(lump, left);
    PutLe16(lump, top);
    std::vector<uint8_t> data;
    const size_t dataStart = 8 + 4 * columns.size();
    for (const Column& column : columns) {
        PutLe32(lump, static_cast<int64_t>(dataStart + data.size()));
        for (const Post& post : column) {
            data.push_back(static_cast<uint8_t>(post.row));
            data.push_back(static_cast<uint8_t>(post.pixels.size()));
            data.push_back(0);
            data.insert(data.end(), post.pixels.begin(), post.pixels.end());
            data.push_back(0);
        }
        data.push_back(0xFF);
    }
    lump.insert(lump.end(), data.begin(), data.end());
    return lump;
}

using Pixels = std::map<std::pair<int, int>, uint8_t>;

// Every pixel that is not colour 0.
Pixels Drawn() {
    Pixels drawn;
    const std::span<uint8_t> screen = VideoFrameBuffer();
    for (int y = 0; y < VideoHeight; ++y) {
        for (int x = 0; x < VideoWidth; ++x) {
            if (const uint8_t c = screen[static_cast<size_t>(y * VideoWidth + x)]) {
                drawn[{x, y}] = c;
            }
        }
    }
    return drawn;
}

class PictureDraw : public testing::Test {
  protected:
    void SetUp() override {
        HeadlessStart("");
        VideoSetMode(VideoGraphics);
    }
};

TEST_F(PictureDraw, EveryPostOfEveryColumnLandsOnItsPixels) {
    // Columns of several posts, the last one included; origin (159, 99).
    DrawPictureBytes(Picture(1, 2,
                             {
                                 {{0, {10, 11}}, {3, {12}}},
                                 {{1, {20}}},
                                 {{0, {30}}, {2, {31, 32}}, {6, {33}}},
                             }));
    const Pixels expected = {{{159, 99}, 10}, {{159, 100}, 11}, {{159, 102}, 12}, {{160, 100}, 20},
                             {{161, 99}, 30}, {{161, 101}, 31}, {{161, 102}, 32}, {{161, 105}, 33}};
    EXPECT_EQ(Drawn(), expected);
}

TEST_F(PictureDraw, OffsetsPlaceTheOrigin) {
    struct Case {
        int left;
        int top;
        int x0; // where column 0, row 0 lands
        int y0;
    };
    const Case cases[] = {
        {0, 0, 160, 100},  {10, 20, 150, 90},  {-1, 0, 158, 100}, // width 4: its middle
        {0, -1, 160, 60},  {0, -300, 160, 60}, {5, 7, 155, 97},   // half the top offset
        {-7, -7, 158, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top);
        VideoSetMode(VideoGraphics);
        DrawPictureBytes(Picture(c.left, c.top, {{{0, {1}}}, {}, {}, {}}));
        EXPECT_EQ(Drawn(), (Pixels{{{c.x0, c.y0}, 1}}));
    }
}

TEST_F(PictureDraw, PixelsOffTheScreenAreDroppedNotWrapped) {
    // Origin (-1, 0): column 0 is left of the screen; rows run past the bottom.
    std::vector<uint8_t> tall(210, 7);
    DrawPictureBytes(Picture(161, 200, {{{0, tall}}, {{0, tall}}}));
    const Pixels drawn = Drawn();
    EXPECT_EQ(drawn.size(), 200u);
    EXPECT_EQ(drawn.count({0, 199}), 1u);
    EXPECT_EQ(drawn.count({319, 0}), 0u) << "x = -1 must not wrap to the row above";
    // Origin (160, 100) and 162 columns: the last two are right of the screen.
    VideoSetMode(VideoGraphics);
    DrawPictureBytes(Picture(0, 0, std::vector<Column>(162, Column{{0, {4}}})));
    const Pixels wide = Drawn();
    EXPECT_EQ(wide.size(), 160u);
    EXPECT_EQ(wide.count({0, 101}), 0u) << "x = 320 must not wrap to the next row";
}

TEST_F(PictureDraw, BrokenLumpsNeverReadOutsideThemselves) {
    std::vector<uint8_t> outside = Picture(0, 0, {{{0, {1}}}, {{0, {2}}}});
    outside[12] = 0xF0; // column 1 points far beyond the lump
    std::vector<uint8_t> cut = Picture(0, 0, {{{0, {1, 2, 3, 4, 5}}}});
    cut.resize(cut.size() - 4); // the post's pixels run past the end
    std::vector<uint8_t> wide = Picture(0, 0, {{{0, {1}}}});
    wide[0] = 200; // more columns claimed than the table holds
    std::vector<uint8_t> negative = Picture(0, 0, {{{0, {1}}}, {{0, {2}}}});
    negative[15] = 0x80;
    const std::vector<std::pair<std::vector<uint8_t>, Pixels>> cases = {
        {outside, {{{160, 100}, 1}}},
        {cut, {{{160, 100}, 1}, {{160, 101}, 2}, {{160, 102}, 3}}},
        {wide, {{{160, 100}, 1}}}, // the table runs into the data and out of the lump
        {negative, {{{160, 100}, 1}}},
        {{1, 0, 0, 0, 0, 0}, {}},
        {{}, {}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        VideoSetMode(VideoGraphics);
        DrawPictureBytes(cases[i].first);
        EXPECT_EQ(Drawn(), cases[i].second);
    }
}

TEST_F(PictureDraw, PicturesOfAnySizeAreDrawnWhole) {
    // 300 columns of 180 rows, each drawn over once more: some 95 KiB.
    std::vector<Column> columns(300, Column{{0, std::vector<uint8_t>(128, 5)},
                                            {128, std::vector<uint8_t>(52, 6)},
                                            {0, std::vector<uint8_t>(128, 5)}});
    const std::vector<uint8_t> lump = Picture(150, 180, columns);
    ASSERT_GT(lump.size(), 65536u);
    DrawPictureBytes(lump);
    const Pixels drawn = Drawn();
    EXPECT_EQ(drawn.size(), 300u * 180u);
    EXPECT_EQ(drawn.at({10 + 299, 10 + 179}), 6) << "the last column's last post";
}

} // namespace
