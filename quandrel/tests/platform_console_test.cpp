/*
 * Exercises the text console on the headless frontend: saving and restoring cell rectangles,
 * writing text in an attribute with wrapping and scrolling, control bytes, clearing to the end of
 * a line, ignored off-screen positions, mode switches, printing before any video mode is set, and
 * the code page 437 dump. Each test restarts the frontend with HeadlessStart and, where it needs a
 * screen, sets a video mode before writing. Results are read back cell by cell with TextChar and
 * TextAttr, or as rows with TextRowUtf8, which drops trailing blanks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/text_screen.h"
#include "platform/console/video.h"
#include "platform/frontends/headless.h"

namespace {

// A text screen in the editor's 80 x 50 mode with every cell distinct.
void StartPatternScreen() {
    HeadlessStart("");
    VideoSetMode(VideoText50);
    // The character is col + row and the attribute is row, so the attribute gives the row and then
    // the character gives the column: no two cells are alike. The largest character is 80 + 50 =
    // 130, which fits in a byte.
    for (int row = 1; row <= 50; ++row) {
        for (int col = 1; col <= 80; ++col) {
            TextPutCell(col, row, static_cast<uint8_t>(col + row), static_cast<uint8_t>(row));
        }
    }
}

TEST(ConsoleRect, SaveAndRestoreRoundTripAtTheEdges) {
    struct Case {
        int left, top, right, bottom;
    };
    // The cases cover the whole screen, single corner cells, a band of full rows, and rectangles
    // that run past the bottom-right or top-left edges. Only the on-screen cells are checked.
    const Case cases[] = {
        {1, 1, 80, 50},   {1, 1, 1, 1},     {80, 50, 80, 50}, {1, 23, 80, 28},
        {70, 45, 80, 50}, {75, 48, 84, 53}, {-2, -1, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.left << "," << c.top << "-" << c.right << "," << c.bottom);
        StartPatternScreen();
        // The raw buffer holds two bytes per cell, character then attribute, row by row over 80
        // columns; the offset at the check below follows that layout.
        const std::vector<uint8_t> before(TextBuffer().begin(), TextBuffer().end());
        // The 0xEE fill makes any byte the save fails to write show up after the restore.
        std::vector<uint8_t> area(ConRectBytes(c.left, c.top, c.right, c.bottom), 0xEE);
        ASSERT_TRUE(ConSaveRect(c.left, c.top, c.right, c.bottom, area));
        // Clearing in 0x4F makes every cell the restore leaves alone read back as a blank in 0x4F.
        ConSetAttr(0x4F);
        ConClearScreen();
        ASSERT_TRUE(ConRestoreRect(c.left, c.top, c.right, c.bottom, area));
        for (int row = 1; row <= 50; ++row) {
            for (int col = 1; col <= 80; ++col) {
                const bool inside =
                    col >= c.left && col <= c.right && row >= c.top && row <= c.bottom;
                const size_t at = static_cast<size_t>(((row - 1) * 80 + col - 1) * 2);
                ASSERT_EQ(TextChar(col, row), inside ? before[at] : ' ') << col << "," << row;
                ASSERT_EQ(TextAttr(col, row), inside ? before[at + 1] : 0x4F);
            }
        }
    }
}

TEST(ConsoleRect, AreaIsTwoBytesPerCellRowByRow) {
    StartPatternScreen();
    // 80 x 6 cells x 2 = 960; 62 columns x 33 rows x 2 = 4092.
    EXPECT_EQ(ConRectBytes(1, 23, 80, 28), 960u);
    EXPECT_EQ(ConRectBytes(10, 10, 71, 42), 4092u);
    std::vector<uint8_t> area(ConRectBytes(79, 49, 80, 50));
    ASSERT_TRUE(ConSaveRect(79, 49, 80, 50, area));
    // Row 49 comes first, then row 50; each cell gives its character (col + row) and then its
    // attribute (row).
    EXPECT_EQ(area, (std::vector<uint8_t>{79 + 49, 49, 80 + 49, 49, 79 + 50, 50, 80 + 50, 50}));
}

TEST(ConsoleRect, RefusesAnEmptyRectangleOrASmallArea) {
    StartPatternScreen();
    std::vector<uint8_t> area(8, 0xEE);
    // Right before left makes the rectangle empty. Three cells need 6 bytes, but only 5 are given.
    // Neither refused save may touch the area.
    EXPECT_FALSE(ConSaveRect(5, 5, 4, 5, area));
    EXPECT_FALSE(ConSaveRect(1, 1, 3, 1, std::span<uint8_t>(area).first(5)));
    EXPECT_EQ(area, std::vector<uint8_t>(8, 0xEE));
}

TEST(ConsoleOutput, WritesInTheAttributeAndWrapsAtTheRightEdge) {
    HeadlessStart("");
    VideoSetMode(VideoText50);
    ConSetAttr(0x1F);
    ConGotoXY(78, 3);
    ConPutText("abcd");
    // From column 78, the letters a, b and c fill columns 78 to 80, and d wraps to column 1 of the
    // next row. That leaves the cursor at (2, 4).
    EXPECT_EQ(TextRowUtf8(3), std::string(77, ' ') + "abc");
    EXPECT_EQ(TextRowUtf8(4), "d");
    EXPECT_EQ(TextAttr(80, 3), 0x1F);
    EXPECT_EQ(TextAttr(1, 4), 0x1F);
    EXPECT_EQ(ConWhereX(), 2);
    EXPECT_EQ(ConWhereY(), 4);
}

TEST(ConsoleOutput, ScrollsTheScreenBelowTheLastRow) {
    HeadlessStart("");
    VideoSetMode(VideoText25);
    ConSetAttr(0x2F);
    ConGotoXY(1, 1);
    ConPutText("top");
    // The y after an x in the bottom-right cell scrolls the screen up one row. The text on row 1
    // is lost, the x moves to row 24, and the cursor stays on row 25.
    ConGotoXY(80, 25);
    ConPutText("xy");
    EXPECT_EQ(TextRowUtf8(1), "");
    EXPECT_EQ(TextRowUtf8(24), std::string(79, ' ') + "x");
    EXPECT_EQ(TextRowUtf8(25), "y");
    EXPECT_EQ(TextAttr(40, 25), 0x2F);
    EXPECT_EQ(ConWhereY(), 25);
}

TEST(ConsoleOutput, ControlBytesMoveTheCursor) {
    HeadlessStart("");
    VideoSetMode(VideoText50);
    ConGotoXY(10, 5);
    // "42" ends with the cursor at column 12, and the newline keeps that column on row 6. The
    // carriage return goes to column 1, where the backspace lets X overwrite the '>'. The bell
    // prints nothing, so the cursor ends at column 2.
    ConPrintf("%d\n%s\r>\bX\a", 42, "ab");
    EXPECT_EQ(TextRowUtf8(5), std::string(9, ' ') + "42");
    EXPECT_EQ(TextRowUtf8(6), "X" + std::string(10, ' ') + "ab");
    ConPutChar('\x01');
    EXPECT_EQ(TextChar(2, 6), 0x01); // other control codes are glyphs
}

TEST(ConsoleOutput, ClearEolBlanksFromTheCursorInTheAttribute) {
    HeadlessStart("");
    VideoSetMode(VideoText50);
    ConGotoXY(1, 2);
    ConPutText("0123456789");
    ConGotoXY(4, 2);
    ConSetAttr(0x4F);
    // Only columns 4 to 80 are blanked in the new attribute. Column 3 keeps the default 0x07 it
    // was written with, and the cursor does not move.
    ConClearEol();
    EXPECT_EQ(TextRowUtf8(2), "012");
    EXPECT_EQ(TextAttr(3, 2), 0x07);
    EXPECT_EQ(TextAttr(4, 2), 0x4F);
    EXPECT_EQ(TextAttr(80, 2), 0x4F);
    EXPECT_EQ(ConWhereX(), 4);
}

TEST(ConsoleOutput, PositionsOutsideTheScreenAreIgnored) {
    HeadlessStart("");
    VideoSetMode(VideoText25);
    ConGotoXY(5, 6);
    for (auto [col, row] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}}) {
        ConGotoXY(col, row);
        EXPECT_EQ(ConWhereX(), 5);
        EXPECT_EQ(ConWhereY(), 6);
    }
    // Writes below row 25 or past column 80 are dropped. The dump stays 25 empty lines, and row 26
    // reads back as 0.
    TextPutCell(1, 26, 'x', 0x1F); // the row after the 25-row screen
    TextPutCell(81, 1, 'x', 0x1F);
    EXPECT_EQ(TextDumpUtf8(), std::string(25, '\n'));
    EXPECT_EQ(TextChar(1, 26), 0);
}

TEST(ConsoleOutput, ModeSwitchClearsAndHomesTheCursor) {
    HeadlessStart("");
    VideoSetMode(VideoText50);
    ConSetAttr(0x1F);
    ConGotoXY(30, 40);
    ConPutText("text");
    VideoFrameBuffer()[5] = 9;
    for (int mode : {VideoText25, VideoText50}) {
        VideoSetMode(mode);
        EXPECT_EQ(TextRows(), mode == VideoText25 ? 25 : 50);
        // On the 25-row screen, row 40 is off the screen and reads back as 0. On the 50-row screen
        // it is cleared to a blank in 0x07.
        EXPECT_EQ(TextChar(30, 40), mode == VideoText25 ? 0 : ' ');
        EXPECT_EQ(TextAttr(30, 20), 0x07);
        EXPECT_EQ(ConWhereX(), 1);
        EXPECT_EQ(ConWhereY(), 1);
        EXPECT_EQ(ConAttr(), 0x1F); // the current attribute is the program's, not the BIOS's
    }
    VideoSetMode(VideoGraphics);
    EXPECT_EQ(VideoFrameBuffer()[5], 0);
}

TEST(ConsolePrint, OnTheScreenKeepsAttributesAndStartsNewLines) {
    HeadlessStart("");
    VideoSetMode(VideoText50);
    for (int col = 1; col <= 80; ++col) {
        TextPutCell(col, 10, '.', 0x71);
        TextPutCell(col, 11, '.', 0x71);
    }
    ConSetAttr(0x4F);
    ConGotoXY(5, 10);
    // ConPrint keeps the attribute already in each cell (0x71, not 0x4F). Its newline starts the
    // next row at column 1, and the tab then moves to column 9.
    ConPrint("Invalid DMA channel: %d\n\tx", 5);
    EXPECT_EQ(TextRowUtf8(10).substr(4, 22), "Invalid DMA channel: 5");
    EXPECT_EQ(TextAttr(5, 10), 0x71);
    EXPECT_EQ(TextRowUtf8(11).substr(0, 9), "        x");
    EXPECT_EQ(ConWhereX(), 10);
}

TEST(ConsolePrint, BeforeTheDisplayIsTakenGoesToStandardOutput) {
    HeadlessStart("");
    // No video mode is set, so the text goes to HeadlessOutput while the cursor is still tracked:
    // after "\n\t" it stands at (9, 2). Neither ConGotoXY nor ConClearEol changes what was already
    // written to that output.
    ConPrint("Checking %s for doom.exe...  ", "doom.exe");
    ConPutText("found!\n\t");
    EXPECT_EQ(ConWhereX(), 9);
    EXPECT_EQ(ConWhereY(), 2);
    ConPutText("File exists!  Overwrite?  ");
    ConGotoXY(9, 2);
    ConClearEol();
    ConPutText("Write canceled.\n");
    EXPECT_EQ(HeadlessOutput(), "Checking doom.exe for doom.exe...  found!\n\tFile exists!  "
                                "Overwrite?  Write canceled.\n");
    EXPECT_EQ(TextDumpUtf8(), std::string(25, '\n')); // the text screen is untouched
}

TEST(TextScreen, DumpShowsCodePage437AsUnicode) {
    HeadlessStart("");
    VideoSetMode(VideoText25);
    const uint8_t glyphs[] = {0xC9, 0xCD, 0xBB, 0xDA, 0xC4, 0xBF, 0xB0, 0xB1, 0xB2, 0xDB, 0x10};
    for (int i = 0; i < 11; ++i) {
        TextPutCell(i + 1, 1, glyphs[i], 0x1F);
    }
    // Each code page 437 byte becomes its Unicode character in the dump.
    EXPECT_EQ(TextRowUtf8(1), "╔═╗┌─┐░▒▓█►");
}

} // namespace
