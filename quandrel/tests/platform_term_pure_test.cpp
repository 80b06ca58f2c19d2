#include <gtest/gtest.h>

#include <curses.h>
#include <set>
#include <vector>

#include "platform/cp437.h"
#include "platform/term_colour.h"
#include "platform/term_keys.h"
#include "platform/term_picture.h"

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

TEST(TermPicture, FitsTheTerminalKeepingTheShape) {
    struct Case {
        int cols, rows;
        int col, row, width, height;
    };
    const Case cases[] = {
        {80, 50, 0, 10, 80, 60},  // width-bound: 80 pixels across, 60 down in 30 rows
        {200, 30, 60, 0, 80, 60}, // height-bound: centred across
        {1, 1, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        const TermPicture p = TermPictureLayout(c.cols, c.rows);
        EXPECT_EQ(p.col, c.col);
        EXPECT_EQ(p.row, c.row);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
    }
}

TEST(TermPicture, SamplesAveragesAndSendsOnlyChangedCells) {
    std::vector<uint8_t> frame(64000, 0);
    std::vector<uint8_t> palette(768, 0);
    palette[3] = 63; // colour 1 is full red
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 320; ++x) {
            frame[static_cast<size_t>(y * 320 + x)] = x % 2; // half the pixels red
        }
    }
    const TermPicture picture{0, 0, 4, 2};
    const std::vector<uint32_t> pixels = TermSamplePicture(picture, frame, palette);
    EXPECT_EQ(pixels, (std::vector<uint32_t>{0x800000, 0x800000, 0x800000, 0x800000, 0, 0, 0, 0}));

    std::vector<uint64_t> shown;
    const std::string first = TermRenderPicture(picture, pixels, shown, TermColoursDirect);
    EXPECT_EQ(first.find("\x1b[1;1H\x1b[0;38;2;128;0;0;48;2;0;0;0m\u2580"), 0u) << first;
    EXPECT_EQ(TermRenderPicture(picture, pixels, shown, TermColoursDirect), "");
    std::vector<uint32_t> changed = pixels;
    changed[2] = 0xFFFFFF;
    EXPECT_EQ(TermRenderPicture(picture, changed, shown, TermColours256),
              "\x1b[1;3H\x1b[0;38;5;231;48;5;16m\u2580\x1b[0m");
    EXPECT_EQ(TermRenderPicture(picture, pixels, shown, TermColours16),
              "\x1b[1;3H\x1b[0;31;40m\u2580\x1b[0m");
}

} // namespace
