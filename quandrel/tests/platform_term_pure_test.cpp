#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <curses.h>
#include <set>
#include <tuple>
#include <vector>

#include "picture_check.h"
#include "platform/console/cp437.h"
#include "platform/console/video.h"
#include "platform/frontends/headless.h"
#include "platform/frontends/term_chafa.h"
#include "platform/frontends/term_colour.h"
#include "platform/frontends/term_keys.h"
#include "platform/frontends/term_mouse.h"
#include "platform/frontends/term_picture.h"
#include "platform/frontends/term_sixel.h"
#include "platform/frontends/term_zlib.h"
#include "preview/picture_draw.h"
#include "preview/wad_lookup.h"
#include "wad_builder.h"
#include <zlib.h>

namespace {

TEST(TermKeys, DecodesTerminalKeysIntoPcKeys) {
    struct Case {
        bool isKeyCode;
        int value;
        bool decoded;
        int code;
        int scan;
    };
    const Case cases[] = {
        {true, KEY_F(1), true, 0, 59},     {true, KEY_F(10), true, 0, 68},
        {true, KEY_F(12), true, 0, 134},   {true, KEY_HOME, true, 0, 71},
        {true, KEY_A1, true, 0, 71},       {true, KEY_UP, true, 0, 72},
        {true, KEY_PPAGE, true, 0, 73},    {true, KEY_LEFT, true, 0, 75},
        {true, KEY_RIGHT, true, 0, 77},    {true, KEY_END, true, 0, 79},
        {true, KEY_DOWN, true, 0, 80},     {true, KEY_NPAGE, true, 0, 81},
        {true, KEY_IC, true, 0, 82},       {true, KEY_DC, true, 0, 83},
        {true, KEY_BACKSPACE, true, 8, 0}, {true, KEY_ENTER, true, 13, 0},
        {true, KEY_MOUSE, false, 0, 0},    {true, KEY_F(61), false, 0, 0},
        {true, KEY_F(13), true, 0, 84},    {true, KEY_F(24), true, 0, 136}, // Shift+F1, F12
        {true, KEY_F(34), true, 0, 103},   {true, KEY_F(49), true, 0, 104}, // Ctrl+F10, Alt+F1
        {false, '\r', true, 13, 0},        {false, '\n', true, 13, 0},
        {false, 0x7F, true, 8, 0},         {false, 8, true, 8, 0},
        {false, 27, true, 27, 0},          {false, '\t', true, 9, 0},
        {false, 'y', true, 'y', 0},        {false, 3, true, 3, 0},
        {false, 0xE9, true, 130, 0},  // é is 130 in code page 437
        {false, 0x20AC, false, 0, 0}, // the euro sign has no code
        {false, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        PcKey key{0xEE, 0xEE};
        EXPECT_EQ(TermDecodeKey(c.isKeyCode, c.value, &key), c.decoded) << c.value;
        if (c.decoded) {
            EXPECT_EQ(key.code, c.code) << c.value;
            EXPECT_EQ(key.scan, c.scan) << c.value;
        }
    }
}

// An Esc and what followed it within the Esc delay, as the terminal library read them.
struct AfterEsc {
    std::vector<TermRead> reads;
    bool decoded;
    int code;
    int scan;
    size_t left = 0; // reads not taken
};

TEST(TermKeys, AltKeysAreExtendedKeysAndNeverEsc) {
    const TermRead esc{true, false, 27};
    auto ch = [](int value) { return TermRead{true, false, value}; };
    auto code = [](int value) { return TermRead{true, true, value}; };
    const AfterEsc cases[] = {
        {{}, true, 27, 0, 0},             // a lone Esc is Esc
        {{ch('y')}, true, 0, 21},         // Alt+Y
        {{ch('Y')}, true, 0, 21},         // Alt+Shift+Y: the same key
        {{ch('w')}, true, 0, 17},         // Alt+W
        {{ch('1')}, true, 0, 120},        // Alt+1
        {{ch('?')}, true, 0, 53},         // Alt+/ with Shift
        {{ch('\r')}, true, 0, 28},        // Alt+Enter
        {{ch(27)}, true, 0, 1},           // Alt+Esc
        {{code(KEY_UP)}, true, 0, 152},   // Esc, then the Up key's sequence
        {{code(KEY_F(1))}, true, 0, 104}, // Alt+F1
        {{ch('[')}, true, 0, 26},         // Alt+[ alone
        {{ch('O')}, true, 0, 24},         // Alt+Shift+O alone
        {{ch('['), ch('1'), ch(';'), ch('3'), ch('P')}, false, 0, 0}, // unknown sequence
        {{ch('['), ch('Z'), ch('q')}, false, 0, 0, 1}, // a sequence ends at its final byte
        {{ch('O'), ch('P'), ch('q')}, false, 0, 0, 1}, // single shift: one character
        {{ch(0xE9)}, false, 0, 0},                     // no PC key is Alt+é
        {{code(KEY_F(61))}, false, 0, 0},
    };
    for (const AfterEsc& c : cases) {
        size_t taken = 0;
        const TermReadNext next = [&](bool) {
            return taken < c.reads.size() ? c.reads[taken++] : TermRead{};
        };
        PcKey key{0xEE, 0xEE};
        const bool decoded = TermDecodeInput(esc, next, &key);
        SCOPED_TRACE(c.reads.empty() ? -1 : c.reads[0].value);
        EXPECT_EQ(decoded, c.decoded);
        EXPECT_EQ(c.reads.size() - taken, c.left);
        if (c.decoded) {
            EXPECT_EQ(key.code, c.code);
            EXPECT_EQ(key.scan, c.scan);
        }
    }
    // Any other first read decodes as a key of its own, reading nothing more.
    PcKey key;
    const TermReadNext nothing = [](bool) {
        ADD_FAILURE() << "read after a plain key";
        return TermRead{};
    };
    EXPECT_TRUE(TermDecodeInput(TermRead{true, false, 'q'}, nothing, &key));
    EXPECT_EQ(key.code, 'q');
}

TEST(TermMouse, ClicksDoubleClicksAndTheWheelAreActions) {
    struct Case {
        mmask_t bstate;
        bool used;
        MouseAction action;
    };
    const Case cases[] = {
        {BUTTON1_CLICKED, true, MouseAction::Click},
        {BUTTON1_DOUBLE_CLICKED, true, MouseAction::DoubleClick},
        {BUTTON4_PRESSED, true, MouseAction::WheelUp},
        {BUTTON5_PRESSED, true, MouseAction::WheelDown},
        {BUTTON1_CLICKED | BUTTON_SHIFT, true, MouseAction::Click},
        {BUTTON1_PRESSED, false, MouseAction::None},
        {BUTTON3_CLICKED, false, MouseAction::None},
        {REPORT_MOUSE_POSITION, false, MouseAction::None},
    };
    for (const Case& c : cases) {
        MouseAction action = MouseAction::None;
        EXPECT_EQ(TermMouseAction(c.bstate, &action), c.used) << c.bstate;
        EXPECT_EQ(action, c.action) << c.bstate;
    }
}

TEST(Cp437, EveryCodeHasItsOwnGlyph) {
    std::set<char32_t> glyphs;
    for (int code = 1; code < 256; ++code) {
        glyphs.insert(Cp437ToUnicode(static_cast<uint8_t>(code)));
        if (code >= 0x20) {
            EXPECT_EQ(Cp437FromUnicode(Cp437ToUnicode(static_cast<uint8_t>(code))), code);
        }
    }
    EXPECT_EQ(glyphs.size(), 255u);
    EXPECT_EQ(Cp437ToUnicode(0), U' ');
    EXPECT_EQ(Cp437ToUnicode(0xB0), U'░');
    EXPECT_EQ(Cp437ToUnicode(0xFE), U'■');
}

TEST(TermColour, PcColoursAndNearestColours) {
    const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int pc = 0; pc < 16; ++pc) {
        EXPECT_EQ(TermAnsiOfPcColour(pc), ansi[pc]);
    }
    EXPECT_EQ(TermNearest256(255, 0, 0), 196);
    EXPECT_EQ(TermNearest256(0, 255, 0), 46);
    EXPECT_EQ(TermNearest256(0, 0, 0), 16);
    EXPECT_EQ(TermNearest256(128, 128, 128), 244);
    EXPECT_EQ(TermNearest16(250, 250, 250), 15);
    EXPECT_EQ(TermNearest16(0, 0, 160), 4);
}

TEST(TermPicture, TheOverrideOrWhatChafaKnowsChoosesTheWay) {
    struct Case {
        std::vector<const char*> environment;
        TermPictureMode mode;
    };
    const Case cases[] = {
        {{"TERM=xterm-kitty"}, TermPictureMode::Kitty},
        {{"TERM=foot"}, TermPictureMode::Sixels},
        {{"TERM_PROGRAM=iTerm.app"}, TermPictureMode::Iterm2},
        {{"TERM=xterm-256color", "COLORTERM=truecolor"}, TermPictureMode::Cells},
        {{}, TermPictureMode::Cells},
        // A multiplexer may sit in a terminal without graphics.
        {{"TERM=xterm-kitty", "TMUX=/tmp/tmux-0/default,1,0"}, TermPictureMode::Cells},
        {{"TERM=screen.xterm-kitty"}, TermPictureMode::Cells},
        {{"TERM=tmux-256color", "QUANDREL_GRAPHICS=kitty"}, TermPictureMode::Kitty},
        {{"TERM=xterm-kitty", "QUANDREL_GRAPHICS=cells"}, TermPictureMode::Cells},
        {{"QUANDREL_GRAPHICS=sextants"}, TermPictureMode::Sextants},
        {{"QUANDREL_GRAPHICS=sixel"}, TermPictureMode::Sixels},
        {{"QUANDREL_GRAPHICS=iterm2"}, TermPictureMode::Iterm2},
        {{"TERM=xterm-kitty", "QUANDREL_GRAPHICS=auto"}, TermPictureMode::Kitty},
    };
    for (const Case& c : cases) {
        std::vector<const char*> environment = c.environment;
        environment.push_back(nullptr);
        EXPECT_EQ(TermPictureModeFor(environment.data()), c.mode)
            << (c.environment.empty() ? "" : c.environment[0]);
    }
}

TEST(TermPicture, TheBoxIsTheDrawnPixelsWithAMarginInsideTheScreen) {
    std::vector<uint8_t> frame(64000, 0);
    auto box = [&] {
        const TermPictureBox b = TermPictureBounds(frame);
        return std::vector<int>{b.left, b.top, b.width, b.height};
    };
    EXPECT_EQ(box(), (std::vector<int>{0, 0, 320, 200})); // nothing drawn: the whole screen
    frame[50 * 320 + 100] = 7;
    frame[70 * 320 + 110] = 7;
    EXPECT_EQ(box(), (std::vector<int>{98, 48, 15, 25}));
    frame[199 * 320 + 319] = 1;
    EXPECT_EQ(box(), (std::vector<int>{98, 48, 222, 152}));
}

TEST(TermPicture, LargestWholeScaleThatFitsElseScaledDownToFill) {
    struct Case {
        TermPictureMode mode;
        int cols, rows, cellWidth, cellHeight;
        int scale, width, height, col, row, usedCols, usedRows;
    };
    // The imp's box: 49 x 65 VGA pixels.
    const Case cases[] = {
        // Character cells: a terminal pixel is half a cell.
        {TermPictureMode::Cells, 80, 50, 0, 0, 1, 49, 65, 15, 8, 49, 33},
        {TermPictureMode::Cells, 160, 140, 0, 0, 3, 147, 195, 6, 21, 147, 98},
        {TermPictureMode::Sextants, 100, 30, 0, 0, 0, 45, 60, 27, 0, 45, 30},
        {TermPictureMode::Cells, 80, 24, 0, 0, 0, 36, 48, 22, 0, 36, 24},
        {TermPictureMode::Cells, 20, 50, 0, 0, 0, 20, 26, 0, 18, 20, 13},
        // Pixels: cells of 10 x 20.
        {TermPictureMode::Kitty, 80, 50, 10, 20, 15, 735, 975, 3, 0, 74, 49},
        {TermPictureMode::Sixels, 80, 24, 8, 16, 5, 245, 325, 24, 1, 31, 21},
    };
    for (const Case& c : cases) {
        const TermPictureLayout l = TermLayoutPicture(
            TermPictureTarget{c.mode, TermColoursDirect, c.cols, c.rows, c.cellWidth, c.cellHeight},
            TermPictureBox{100, 50, 49, 65});
        EXPECT_EQ(
            (std::vector<int>{l.scale, l.width, l.height, l.col, l.row, l.cols, l.rows}),
            (std::vector<int>{c.scale, c.width, c.height, c.col, c.row, c.usedCols, c.usedRows}))
            << c.cols << " x " << c.rows;
    }
}

// A small picture of many colours, away from the screen's edges.
struct TestFrame {
    std::vector<uint8_t> frame = std::vector<uint8_t>(64000, 0);
    std::vector<uint8_t> palette = std::vector<uint8_t>(768, 0);
    TestFrame() {
        for (size_t i = 3; i < palette.size(); ++i) {
            palette[i] = static_cast<uint8_t>((i * 37 + i / 3) % 64);
        }
        for (int y = 0; y < 13; ++y) {
            for (int x = 0; x < 9; ++x) {
                frame[static_cast<size_t>((60 + y) * 320 + 150 + x)] =
                    static_cast<uint8_t>((x * 13 + y * 7) % 256);
            }
        }
    }
};

// Whether the output repeats a character ("\x1b[<n>b").
bool HasRepeat(const std::string& output) {
    for (size_t at = output.find("\x1b["); at != std::string::npos;
         at = output.find("\x1b[", at + 1)) {
        size_t end = at + 2;
        while (end < output.size() && std::isdigit(static_cast<unsigned char>(output[end]))) {
            ++end;
        }
        if (end > at + 2 && end < output.size() && output[end] == 'b') {
            return true;
        }
    }
    return false;
}

TEST(TermPicture, CellsAndKittyShowEveryVgaPixelExactly) {
    const TestFrame t;
    const RgbImage frame = FrameImage(t.frame, t.palette);
    struct Case {
        TermPictureMode mode;
        int cols, rows, cellWidth, cellHeight;
        bool repeats;
    };
    const Case cases[] = {
        {TermPictureMode::Cells, 80, 24, 10, 20, false},
        {TermPictureMode::Cells, 81, 31, 10, 20, true},
        {TermPictureMode::Sextants, 40, 12, 10, 20, false},
        {TermPictureMode::Cells, 300, 200, 10, 20, true},
        {TermPictureMode::Kitty, 80, 24, 10, 20, false},
        {TermPictureMode::Kitty, 100, 30, 7, 15, false},
        // Rows wider than deflate's window, copied as runs instead.
        {TermPictureMode::Kitty, 400, 40, 30, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + " x " + std::to_string(c.rows));
        TermPictureTarget target{c.mode, TermColoursDirect, c.cols,
                                 c.rows, c.cellWidth,       c.cellHeight};
        target.repeats = c.repeats;
        TermPictureShown shown;
        const std::string output = TermRenderPicture(target, t.frame, t.palette, shown);
        const int expected = TermLayoutPicture(target, TermPictureBounds(t.frame)).scale;
        ASSERT_GE(expected, 1);
        int scale = 0;
        if (c.mode == TermPictureMode::Kitty) {
            const std::vector<RgbImage> images = KittyImages(output);
            ASSERT_EQ(images.size(), 1u);
            EXPECT_TRUE(ShowsFrameExactly(images[0], frame, &scale));
            const size_t uncompressed = static_cast<size_t>(images[0].width) * images[0].height * 4;
            EXPECT_LT(output.size() * 20, uncompressed) << "the image is sent compressed";
        } else {
            EXPECT_TRUE(ShowsFrameExactly(HalfBlockPixels(output, c.cols, c.rows), frame, &scale));
            EXPECT_EQ(HasRepeat(output), c.repeats) << "repeats where the terminal has them";
        }
        EXPECT_EQ(scale, expected);
    }
    EXPECT_EQ(TermClearPictureGraphics(TermPictureMode::Kitty), "\x1b_Ga=d,d=A\x1b\\");
    EXPECT_EQ(TermClearPictureGraphics(TermPictureMode::Cells), "");
}

// A sixel image paints every pixel of its cells, each in the register of its
// VGA colour, and each register holds that colour to the percent; image
// heights that are not a multiple of a band's six rows included.
TEST(TermPicture, SixelsShowEveryVgaPixelInItsColoursRegister) {
    const TestFrame t;
    const RgbImage numbers = FrameColourNumbers(t.frame);
    struct Case {
        int cols, rows, cellWidth, cellHeight;
    };
    const Case cases[] = {{80, 24, 10, 20}, {100, 30, 7, 15}, {160, 100, 10, 20}, {81, 25, 9, 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + " x " + std::to_string(c.rows));
        const TermPictureTarget target{
            TermPictureMode::Sixels, TermColoursDirect, c.cols, c.rows, c.cellWidth, c.cellHeight};
        const TermPictureLayout layout = TermLayoutPicture(target, TermPictureBounds(t.frame));
        ASSERT_GE(layout.scale, 1);
        TermPictureShown shown;
        const std::string output = TermRenderPicture(target, t.frame, t.palette, shown);
        const std::vector<SixelImage> images = SixelImages(output);
        ASSERT_EQ(images.size(), 1u);
        const RgbImage& registers = images[0].registers;
        EXPECT_EQ(registers.width, layout.cols * c.cellWidth);
        EXPECT_EQ(registers.height, layout.rows * c.cellHeight);
        EXPECT_EQ(std::count(registers.pixels.begin(), registers.pixels.end(), -1), 0)
            << "pixels left unpainted";
        int scale = 0;
        EXPECT_TRUE(ShowsFrameExactly(registers, numbers, &scale));
        EXPECT_EQ(scale, layout.scale);
        for (const int32_t colour :
             std::set<int32_t>(registers.pixels.begin(), registers.pixels.end())) {
            ASSERT_TRUE(images[0].colours.count(colour)) << "register " << colour;
            const uint32_t rgb = TermPaletteRgb(t.palette, static_cast<size_t>(colour));
            EXPECT_EQ(images[0].colours.at(colour),
                      (std::array<int, 3>{TermSixelPercent(static_cast<uint8_t>(rgb >> 16)),
                                          TermSixelPercent(static_cast<uint8_t>(rgb >> 8)),
                                          TermSixelPercent(static_cast<uint8_t>(rgb))}))
                << "register " << colour;
        }
        const std::string place = "\x1b[" + std::to_string(layout.row + 1) + ";" +
                                  std::to_string(layout.col + 1) + "H\x1bP";
        EXPECT_NE(output.find(place), std::string::npos) << "placed at the layout's first cell";
    }
    // Percents of 8-bit components, rounded.
    EXPECT_EQ(
        (std::vector<int>{TermSixelPercent(0), TermSixelPercent(1), TermSixelPercent(2),
                          TermSixelPercent(128), TermSixelPercent(254), TermSixelPercent(255)}),
        (std::vector<int>{0, 0, 1, 50, 100, 100}));
}

// The next picture sends only the cells that change: what the terminal then
// shows is the new picture, whether one pixel changed or the picture moved
// and grew.
TEST(TermPicture, CellsSendOnlyWhatChanged) {
    const TestFrame first;
    TestFrame onePixel;
    onePixel.frame[65 * 320 + 154] ^= 0x55;
    TestFrame moved;
    std::fill(moved.frame.begin(), moved.frame.end(), 0);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 11; ++x) {
            moved.frame[static_cast<size_t>((30 + y) * 320 + 40 + x)] =
                static_cast<uint8_t>(1 + (x * 5 + y * 3) % 200);
        }
    }
    const TermPictureTarget target{TermPictureMode::Cells, TermColoursDirect, 80, 40, 10, 20};
    TermPictureShown shown;
    std::string played = TermRenderPicture(target, first.frame, first.palette, shown);
    const size_t whole = played.size();
    const std::string again = TermRenderPicture(target, first.frame, first.palette, shown);
    EXPECT_EQ(again, "\x1b[0m") << "nothing changed, nothing sent";
    const std::string changed = TermRenderPicture(target, onePixel.frame, onePixel.palette, shown);
    EXPECT_LT(changed.size() * 10, whole) << "one pixel sent as a few cells";
    played += changed;
    int scale = 0;
    EXPECT_TRUE(ShowsFrameExactly(HalfBlockPixels(played, 80, 40),
                                  FrameImage(onePixel.frame, onePixel.palette), &scale));
    played += TermRenderPicture(target, moved.frame, moved.palette, shown);
    EXPECT_TRUE(ShowsFrameExactly(HalfBlockPixels(played, 80, 40),
                                  FrameImage(moved.frame, moved.palette), &scale));
    EXPECT_EQ(scale, 3);
    // A terminal of another size is drawn afresh.
    const TermPictureTarget wider{TermPictureMode::Cells, TermColoursDirect, 90, 40, 10, 20};
    EXPECT_NE(TermRenderPicture(wider, moved.frame, moved.palette, shown).find("\x1b[2J"),
              std::string::npos);
}

// In character cells the next picture keeps the last one's scale and each
// VGA pixel's place while it fits in the same terminal there, even where a
// larger scale would fit it; otherwise it is centred at its own largest
// scale. Either way the terminal then shows it exactly.
TEST(TermPicture, CellsKeepTheLastPicturesScaleAndPlaceWhileTheNextFits) {
    struct Case {
        const char* name;
        int cols, rows;
        void (*change)(TestFrame&);
        bool kept;
        int nextCols = 0; // the next picture's terminal, when another
    };
    const Case cases[] = {
        {"one pixel", 80, 40, [](TestFrame& t) { t.frame[65 * 320 + 154] ^= 0x55; }, true},
        // Its own largest scale is 5, one more than the kept one.
        {"the picture shrinks: two rows go", 80, 40,
         [](TestFrame& t) { std::fill_n(t.frame.begin() + 60 * 320, 2 * 320, 0); }, true},
        {"the box grows to the left", 80, 40, [](TestFrame& t) { t.frame[66 * 320 + 147] = 9; },
         true},
        // At scale 3 the picture then starts at a cell's lower half.
        {"the picture moves a row down", 80, 30,
         [](TestFrame& t) {
             std::copy_backward(t.frame.begin(), t.frame.end() - 320, t.frame.end());
         },
         true},
        {"the picture moves a column right", 80, 40,
         [](TestFrame& t) {
             std::copy_backward(t.frame.begin(), t.frame.end() - 1, t.frame.end());
         },
         true},
        {"a pixel far away: no fit at the kept scale", 80, 40,
         [](TestFrame& t) { t.frame[60 * 320 + 100] = 7; }, false},
        {"the picture grows below the terminal's edge", 80, 40,
         [](TestFrame& t) { t.frame[78 * 320 + 154] = 7; }, false},
        {"another terminal", 80, 40, [](TestFrame&) {}, false, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TermPictureTarget target{
            TermPictureMode::Cells, TermColoursDirect, c.cols, c.rows, 10, 20};
        TermPictureTarget next = target;
        next.cols = c.nextCols > 0 ? c.nextCols : c.cols;
        const TestFrame before;
        TestFrame after;
        c.change(after);
        TermPictureShown shown;
        const std::string first = TermRenderPicture(target, before.frame, before.palette, shown);
        const std::string update = TermRenderPicture(next, after.frame, after.palette, shown);
        TermPictureShown fresh;
        const std::string alone = TermRenderPicture(next, after.frame, after.palette, fresh);
        int scale = 0, x0 = 0, y0 = 0;
        ASSERT_TRUE(ShowsFrameExactly(HalfBlockPixels(first, c.cols, c.rows),
                                      FrameImage(before.frame, before.palette), &scale, &x0, &y0));
        int nextScale = 0, nextX0 = 0, nextY0 = 0;
        EXPECT_TRUE(ShowsFrameExactly(HalfBlockPixels(first + update, next.cols, next.rows),
                                      FrameImage(after.frame, after.palette), &nextScale, &nextX0,
                                      &nextY0));
        int ownScale = 0, ownX0 = 0, ownY0 = 0;
        ASSERT_TRUE(ShowsFrameExactly(HalfBlockPixels(alone, next.cols, next.rows),
                                      FrameImage(after.frame, after.palette), &ownScale, &ownX0,
                                      &ownY0));
        EXPECT_EQ(ownScale, TermLayoutPicture(next, TermPictureBounds(after.frame)).scale);
        if (c.kept) {
            EXPECT_EQ(std::tuple(nextScale, nextX0, nextY0), std::tuple(scale, x0, y0))
                << "each VGA pixel where it stood";
        } else {
            EXPECT_EQ(std::tuple(nextScale, nextX0, nextY0), std::tuple(ownScale, ownX0, ownY0))
                << "centred at its own largest scale";
        }
    }
}

// What a graphics terminal shows of a picture: its canvas as kitty's images
// (24-bit colours) or sixels (colour registers) hold it.
RgbImage ExpectedCanvas(TermPictureMode mode, const TestFrame& t) {
    // The test palette's colour 0 is black: the cleared cells (0x000000) read
    // as register 0 too.
    return mode == TermPictureMode::Kitty ? FrameImage(t.frame, t.palette)
                                          : FrameColourNumbers(t.frame);
}

// The cells that hold every pixel where two canvases differ; empty when none does.
CellRect CellsThatDiffer(const RgbImage& a, const RgbImage& b, const TerminalGeometry& g) {
    int left = a.width, top = a.height, right = -1, bottom = -1;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (a.At(x, y) != b.At(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return CellRect{};
    }
    return CellRect{left / g.cellWidth, top / g.cellHeight,
                    right / g.cellWidth - left / g.cellWidth + 1,
                    bottom / g.cellHeight - top / g.cellHeight + 1};
}

// After a picture, the next one keeps its scale and place while it fits
// there and sends one image of just the cells that change over it, where
// the change is less than most of it, and the picture whole otherwise;
// either way the terminal then shows the next picture pixel for pixel, and
// the same picture again sends nothing.
TEST(TermPicture, GraphicsSendOnlyTheCellsThatChanged) {
    // What goes out: an image of a few cells, of more of them, or the whole picture.
    enum class Sent { AFewCells, Cells, Whole };
    struct Case {
        const char* name;
        void (*change)(TestFrame&);
        Sent sent;
        bool afresh; // laid out afresh: centred at the largest scale
    };
    const Case cases[] = {
        {"one pixel", [](TestFrame& t) { t.frame[65 * 320 + 154] ^= 0x55; }, Sent::AFewCells,
         false},
        // The box grows to the left: the pixels that were there stay where
        // they were, at the same scale.
        {"the box moves", [](TestFrame& t) { t.frame[66 * 320 + 147] = 9; }, Sent::AFewCells,
         false},
        {"a quarter of the rows",
         [](TestFrame& t) {
             for (int x = 150; x < 159; ++x) {
                 for (int y = 60; y < 63; ++y) {
                     t.frame[static_cast<size_t>(y * 320 + x)] ^= 0x0F;
                 }
             }
         },
         Sent::Cells, false},
        // At the scale it keeps, taking the old picture away is most of the
        // new one's cells.
        {"the picture shrinks to a pixel",
         [](TestFrame& t) {
             std::fill(t.frame.begin(), t.frame.end(), 0);
             t.frame[66 * 320 + 154] = 9;
         },
         Sent::Whole, false},
        {"a pixel far away: the picture no longer fits at its scale",
         [](TestFrame& t) { t.frame[60 * 320 + 100] = 7; }, Sent::Whole, true},
        {"every pixel changes",
         [](TestFrame& t) {
             for (uint8_t& pixel : t.frame) {
                 pixel = pixel == 0 ? 0 : static_cast<uint8_t>(pixel % 250 + 1);
             }
         },
         Sent::Whole, false},
        {"the palette changes", [](TestFrame& t) { t.palette[3 * 13] ^= 0x10; }, Sent::Whole,
         false},
    };
    const TerminalGeometry geometries[] = {{80, 24, 10, 20}, {100, 30, 7, 15}};
    for (const TermPictureMode mode : {TermPictureMode::Kitty, TermPictureMode::Sixels}) {
        for (const TerminalGeometry& g : geometries) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(mode == TermPictureMode::Kitty ? "kitty, " : "sixels, ") +
                             std::to_string(g.cols) + " x " + std::to_string(g.rows) + ", " +
                             c.name);
                const TermPictureTarget target{mode,   TermColoursDirect, g.cols,
                                               g.rows, g.cellWidth,       g.cellHeight};
                const TestFrame before;
                TestFrame after;
                c.change(after);
                TermPictureShown shown;
                const std::string first =
                    TermRenderPicture(target, before.frame, before.palette, shown);
                const std::string next =
                    TermRenderPicture(target, after.frame, after.palette, shown);
                EXPECT_EQ(TermRenderPicture(target, after.frame, after.palette, shown), "")
                    << "the same picture again sends nothing";
                const GraphicsPlayed shownBefore = PlayGraphics(first, g);
                const GraphicsPlayed played = PlayGraphics(first + next, g);
                int scale = 0;
                EXPECT_TRUE(ShowsFrameExactly(played.pixels, ExpectedCanvas(mode, after), &scale));
                const TestFrame& laidOut = c.afresh ? after : before;
                EXPECT_EQ(scale, TermLayoutPicture(target, TermPictureBounds(laidOut.frame)).scale);
                const GraphicsPlayed update = PlayGraphics(next, g);
                ASSERT_EQ(update.images.size(), 1u);
                const bool whole = c.sent == Sent::Whole;
                EXPECT_EQ(next.find("\x1b[2J") != std::string::npos, whole) << "sent whole";
                if (whole) {
                    EXPECT_EQ(update.deletions, mode == TermPictureMode::Kitty ? 1 : 0);
                    continue;
                }
                EXPECT_EQ(update.images[0], CellsThatDiffer(shownBefore.pixels, played.pixels, g))
                    << "the image holds just the cells that changed";
                if (c.sent == Sent::AFewCells) {
                    EXPECT_LT(next.size() * 10, first.size()) << "a small part of the whole";
                }
                EXPECT_EQ(played.kittyImages, mode == TermPictureMode::Kitty ? 2 : 0);
            }
        }
    }
}

// Changes sent over a picture pile up to a bound: the one after sixteen of
// them sends the picture whole again, taking kitty's images away first.
TEST(TermPicture, GraphicsAreSentWholeAgainAfterSixteenChanges) {
    const TerminalGeometry g{80, 24, 10, 20};
    for (const TermPictureMode mode : {TermPictureMode::Kitty, TermPictureMode::Sixels}) {
        SCOPED_TRACE(mode == TermPictureMode::Kitty ? "kitty" : "sixels");
        const TermPictureTarget target{mode,   TermColoursDirect, g.cols,
                                       g.rows, g.cellWidth,       g.cellHeight};
        TestFrame t;
        TermPictureShown shown;
        std::string played = TermRenderPicture(target, t.frame, t.palette, shown);
        for (int step = 1; step <= 18; ++step) {
            SCOPED_TRACE("change " + std::to_string(step));
            t.frame[static_cast<size_t>((60 + step % 13) * 320 + 150 + step % 9)] ^= 0x21;
            const std::string next = TermRenderPicture(target, t.frame, t.palette, shown);
            EXPECT_EQ(next.find("\x1b[2J") != std::string::npos, step == 17) << "sent whole";
            played += next;
            const GraphicsPlayed shownNow = PlayGraphics(played, g);
            int scale = 0;
            EXPECT_TRUE(ShowsFrameExactly(shownNow.pixels, ExpectedCanvas(mode, t), &scale));
            if (mode == TermPictureMode::Kitty) {
                EXPECT_EQ(shownNow.kittyImages, step < 17 ? 1 + step : step - 16);
                EXPECT_EQ(shownNow.deletions, step < 17 ? 1 : 2);
            }
        }
    }
}

// Colours in the terminal's depth: 24-bit, the 256-colour palette, the basic 16.
TEST(TermPicture, CellColoursFollowTheTerminalsDepth) {
    EXPECT_EQ(TermColourParameters(TermColourCode(0xFF8000, TermColoursDirect), TermColoursDirect,
                                   TermLayer::Foreground),
              "38;2;255;128;0");
    EXPECT_EQ(TermColourParameters(TermColourCode(0xFF0000, TermColours256), TermColours256,
                                   TermLayer::Background),
              "48;5;196");
    EXPECT_EQ(TermColourParameters(TermColourCode(0x0000A0, TermColours16), TermColours16,
                                   TermLayer::Background),
              "44");
    EXPECT_EQ(TermColourParameters(TermColourCode(0xFAFAFA, TermColours16), TermColours16,
                                   TermLayer::Foreground),
              "97");
    const TestFrame t;
    for (const TermColourDepth depth : {TermColours256, TermColours16}) {
        TermPictureShown shown;
        const std::string output =
            TermRenderPicture(TermPictureTarget{TermPictureMode::Cells, depth, 80, 24, 10, 20},
                              t.frame, t.palette, shown);
        EXPECT_EQ(output.find(";2;"), std::string::npos);
        EXPECT_EQ(output.find("48;5;") != std::string::npos, depth == TermColours256);
    }
}

// What an image's distinct rows hold.
enum class RowFill {
    Runs,      // row 0 one pixel throughout, the others runs of many lengths
    EveryByte, // every byte value, in every place of a pixel
    Random,    // random bytes
    Scaled,    // random pixels of a few colours, each `scale` pixels wide
};

struct ZlibImage {
    std::vector<std::vector<uint8_t>> rows;
    std::vector<int> rowOf;
    std::vector<uint8_t> bytes; // the image's bytes, row after row
};

// `count` distinct rows of `width` pixels; image row y is rows[rowOf[y]].
ZlibImage MakeZlibImage(RowFill fill, int width, int pixelBytes, int scale, int count,
                        const std::vector<int>& rowOf) {
    ZlibImage image;
    image.rows.resize(static_cast<size_t>(count));
    image.rowOf = rowOf;
    uint32_t random = 12345;
    const auto next = [&random] {
        random = random * 1103515245u + 12345u;
        return static_cast<uint8_t>(random >> 16);
    };
    for (size_t r = 0; r < image.rows.size(); ++r) {
        std::vector<uint8_t>& row = image.rows[r];
        for (int x = 0; x < width; ++x) {
            const uint8_t colour = static_cast<uint8_t>(next() % 5 * 50);
            for (int b = 0; b < pixelBytes; ++b) {
                switch (fill) {
                case RowFill::Runs:
                    row.push_back(r == 0 ? 7 : static_cast<uint8_t>((x / (r * 90 + 1)) * 31 + b));
                    break;
                case RowFill::EveryByte:
                    row.push_back(static_cast<uint8_t>((x * pixelBytes + b) * 7 + r));
                    break;
                case RowFill::Random:
                    row.push_back(next());
                    break;
                case RowFill::Scaled:
                    row.push_back(x % scale == 0
                                      ? static_cast<uint8_t>(colour + b)
                                      : row[row.size() - static_cast<size_t>(pixelBytes)]);
                    break;
                }
            }
        }
    }
    for (const int r : rowOf) {
        image.bytes.insert(image.bytes.end(), image.rows[static_cast<size_t>(r)].begin(),
                           image.rows[static_cast<size_t>(r)].end());
    }
    return image;
}

// Each of `count` rows `scale` times over: a picture's rows at that scale.
std::vector<int> RowsScaled(int count, int scale) {
    std::vector<int> rowOf;
    for (int r = 0; r < count; ++r) {
        rowOf.insert(rowOf.end(), static_cast<size_t>(scale), r);
    }
    return rowOf;
}

std::vector<uint8_t> Inflated(const std::vector<uint8_t>& stream, size_t expected) {
    std::vector<uint8_t> inflated(expected + 1);
    uLongf size = inflated.size();
    EXPECT_EQ(uncompress(inflated.data(), &size, stream.data(), stream.size()), Z_OK);
    inflated.resize(size);
    return inflated;
}

// The kind of the stream's first block: 0 stored, 1 fixed codes, 2 its own.
int FirstBlockKind(const std::vector<uint8_t>& stream) {
    return stream.size() > 2 ? stream[2] >> 1 & 3 : -1;
}

// Deflate streams of repeating rows that zlib reads back byte for byte:
// pixels of one to four bytes, at scales from one to many, runs longer than
// one copy, rows longer than the window, rows the same as one further up,
// one row, one pixel, no rows; every byte value and random bytes. Each kind
// of block is among them: fixed codes where the stream is a few bytes, the
// bytes as they are where they do not compress.
TEST(TermZlib, ZlibReadsBackEveryImage) {
    struct Case {
        RowFill fill;
        int width, pixelBytes, scale, count;
        std::vector<int> rowOf;
        int firstBlock; // -1: any
    };
    const Case cases[] = {
        {RowFill::Runs, 50, 3, 1, 3, {0, 0, 0, 1, 1, 2, 0, 0}, -1},
        {RowFill::Runs, 1, 3, 1, 3, {0, 0, 1}, 1},
        {RowFill::Runs, 1, 1, 1, 3, {0}, 1},
        {RowFill::Runs, 700, 4, 1, 3, {2, 2, 2, 1, 0, 0}, -1},
        {RowFill::Runs, 12000, 3, 1, 3, {0, 0, 1, 1}, -1},
        {RowFill::Runs, 97, 1, 1, 3, {1, 1, 1, 1}, -1},
        {RowFill::Runs, 86, 3, 1, 3, {0, 1, 2, 0, 1, 2}, -1},
        {RowFill::Runs, 259, 1, 1, 3, {0, 0, 0, 2, 2}, -1},
        {RowFill::Runs, 0, 3, 1, 3, {0, 1, 2}, 1},
        {RowFill::Runs, 0, 3, 1, 3, {0, 0, 1, 1, 2}, 1},
        {RowFill::Runs, 4, 3, 1, 1, {}, 1},
        {RowFill::Runs, 20000, 3, 1, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2},
        {RowFill::EveryByte, 256, 1, 1, 2, {0, 1, 1, 0}, -1},
        {RowFill::EveryByte, 300, 3, 1, 2, {0, 0, 1}, -1},
        {RowFill::EveryByte, 300, 2, 1, 3, {0, 1, 2, 1, 0}, -1},
        {RowFill::Random, 70000, 1, 1, 2, {0, 1}, 0},
        {RowFill::Random, 1000, 3, 1, 4, {0, 1, 2, 3, 0, 2, 1, 3, 3}, -1},
        {RowFill::Random, 11000, 3, 1, 2, {0, 1, 0, 1, 1}, -1},
        {RowFill::Scaled, 320, 3, 1, 200, RowsScaled(200, 1), 2},
        {RowFill::Scaled, 640, 3, 2, 100, RowsScaled(100, 2), 2},
        {RowFill::Scaled, 960, 4, 3, 40, RowsScaled(40, 3), 2},
        {RowFill::Scaled, 1500, 3, 5, 20, RowsScaled(20, 5), 2},
        {RowFill::Scaled, 1600, 3, 25, 8, RowsScaled(8, 25), 2},
        {RowFill::Scaled, 3000, 3, 100, 3, RowsScaled(3, 100), 2},
        {RowFill::Scaled, 6000, 2, 300, 2, RowsScaled(2, 300), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.fill)) + ": " + std::to_string(c.width) +
                     " x " + std::to_string(c.pixelBytes) + " at " + std::to_string(c.scale));
        const ZlibImage image =
            MakeZlibImage(c.fill, c.width, c.pixelBytes, c.scale, c.count, c.rowOf);
        const std::vector<uint8_t> stream = TermZlibImage(image.rows, image.rowOf, TermZlibLevel);
        EXPECT_EQ(Inflated(stream, image.bytes.size()), image.bytes);
        if (c.firstBlock >= 0) {
            EXPECT_EQ(FirstBlockKind(stream), c.firstBlock);
        }
    }
}

// Rows that do not compress cost hardly more than their bytes: they go as
// they are rather than in codes for 256 equally likely bytes.
TEST(TermZlib, RandomRowsCostLittleMoreThanTheirBytes) {
    const ZlibImage image = MakeZlibImage(RowFill::Random, 50000, 3, 1, 3, {0, 1, 2});
    const std::vector<uint8_t> stream = TermZlibImage(image.rows, image.rowOf, TermZlibLevel);
    EXPECT_EQ(Inflated(stream, image.bytes.size()), image.bytes);
    EXPECT_LE(stream.size(), image.bytes.size() + image.bytes.size() / 1000 + 16);
}

// The imp's picture as the preview draws it: the graphics screen and its palette.
struct ImpFrame {
    std::vector<uint8_t> frame;
    std::vector<uint8_t> palette = std::vector<uint8_t>(768, 0);
    ImpFrame() {
        std::FILE* wad = std::fopen(FreedoomWad().c_str(), "rb");
        EXPECT_NE(wad, nullptr);
        HeadlessStart("");
        VideoSetMode(VideoGraphics);
        WadEntry entry;
        if (wad != nullptr && LookupLump("PLAYPAL", wad, entry)) {
            const std::vector<uint8_t> playpal = *ReadLumpBytes(wad, entry, palette.size());
            for (size_t i = 0; i < playpal.size(); ++i) {
                palette[i] = static_cast<uint8_t>(playpal[i] / 4);
            }
        }
        if (wad != nullptr && LookupLump("TROOA", wad, entry)) {
            DrawPictureBytes(*ReadLumpBytes(wad, entry));
        }
        if (wad != nullptr) {
            std::fclose(wad);
        }
        frame.assign(VideoFrameBuffer().begin(), VideoFrameBuffer().end());
        HeadlessStart("");
    }
};

// The bytes of the image data sent in kitty's protocol (before the base64
// digits), all of its pieces.
size_t KittyImageBytes(const std::string& output) {
    std::string digits;
    for (size_t at = output.find("\x1b_G"); at != std::string::npos;
         at = output.find("\x1b_G", at + 1)) {
        const size_t end = output.find("\x1b\\", at);
        const size_t semicolon = output.find(';', at);
        if (end != std::string::npos && semicolon < end) {
            digits.append(output, semicolon + 1, end - semicolon - 1);
        }
    }
    return digits.size() / 4 * 3 -
           static_cast<size_t>(std::count(digits.begin(), digits.end(), '='));
}

// The imp at the sizes of terminal the preview is measured at: the image
// kitty gets is every pixel of the picture, in at most a twentieth of its
// bytes.
TEST(TermZlib, TheImpTakesAtMostATwentiethOfItsBytes) {
    const ImpFrame imp;
    const RgbImage frame = FrameImage(imp.frame, imp.palette);
    for (const auto& [cols, rows] : {std::pair{80, 50}, std::pair{160, 100}}) {
        SCOPED_TRACE(std::to_string(cols) + " x " + std::to_string(rows));
        TermPictureShown shown;
        const std::string output = TermRenderPicture(
            TermPictureTarget{TermPictureMode::Kitty, TermColoursDirect, cols, rows, 10, 20},
            imp.frame, imp.palette, shown);
        const std::vector<RgbImage> images = KittyImages(output);
        ASSERT_EQ(images.size(), 1u);
        int scale = 0;
        EXPECT_TRUE(ShowsFrameExactly(images[0], frame, &scale));
        std::vector<uint8_t> rgb;
        for (const int32_t pixel : images[0].pixels) {
            rgb.insert(rgb.end(), {static_cast<uint8_t>(pixel >> 16),
                                   static_cast<uint8_t>(pixel >> 8), static_cast<uint8_t>(pixel)});
        }
        EXPECT_LE(KittyImageBytes(output) * 20, rgb.size());
    }
}

TEST(TermPicture, WithoutChafaThereAreCellsAndNoPictureScaledDown) {
    TermChafaUseLibrary("libquandrel-no-such-chafa.so.0");
    const char* kitty[] = {"TERM=xterm-kitty", nullptr};
    EXPECT_EQ(TermPictureModeFor(kitty), TermPictureMode::Cells);
    const TestFrame t;
    const TermPictureTarget target;
    TermPictureShown shown;
    int scale = 0;
    EXPECT_TRUE(ShowsFrameExactly(
        HalfBlockPixels(TermRenderPicture(target, t.frame, t.palette, shown), 80, 50),
        FrameImage(t.frame, t.palette), &scale));
    std::vector<uint8_t> whole(64000, 1);
    EXPECT_EQ(TermRenderPicture(target, whole, t.palette, shown),
              "\x1b[0m\x1b[48;2;0;0;0m\x1b[2J\x1b[0m");
    TermChafaUseLibrary(TermChafaLibrary);
    EXPECT_EQ(TermPictureModeFor(kitty), TermPictureMode::Kitty);
}

} // namespace
