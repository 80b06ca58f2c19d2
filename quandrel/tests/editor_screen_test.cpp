/*
 * Tests the editor's screen routines on the headless console: box drawing with its border styles
 * and shadow, message boxes, the one-line input prompt, value formatting, attribute pickers and
 * VGA pixel plotting. Each test starts from StartScreen, which resets the editor fixture with a
 * key script and fills the text screen with the background, so any cell a routine leaves alone
 * reads as background. ScreensAtKeys holds the screen as it was at each key read, which shows a
 * box while it waits for input. Comparing CurrentScreen before and after a call checks that the
 * box puts back what it covered.
 */
#include <gtest/gtest.h>

#include <string>

#include "editor_fixture.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/text_screen.h"
#include "platform/console/video.h"
#include "platform/frontends/headless.h"
#include "screen/editor_state.h"
#include "screen/prompts.h"
#include "screen/screen.h"
#include "screen_files.h"

namespace {

// The editor's text screen, filled with its background, with a key script.
void StartScreen(std::string_view script) {
    StartEditorFixture(1, script);
    // The mode is set before the fill, so the fill covers the screen that TextChar and TextAttr
    // read.
    VideoSetMode(VideoText50);
    FillScreen(BackgroundAttr, BackgroundChar);
}

TEST(DrawBox, DrawsBorderFillAndShadow) {
    StartScreen("");
    // Arguments after style and attribute are left, top, right and bottom. The box covers columns
    // 10 to 20 and rows 5 to 9, and the shadow sits one column right and one row down.
    DrawBox(DoubleBorder, PanelAttr, 10, 5, 20, 9);
    EXPECT_EQ(TextChar(10, 5), 201);
    EXPECT_EQ(TextChar(20, 5), 187);
    EXPECT_EQ(TextChar(10, 9), 200);
    EXPECT_EQ(TextChar(20, 9), 188);
    EXPECT_EQ(TextChar(15, 5), 205);
    EXPECT_EQ(TextChar(10, 7), 186);
    EXPECT_EQ(TextChar(15, 7), ' ');
    EXPECT_EQ(TextAttr(15, 7), PanelAttr);
    // The shadow keeps the character and drops the background and intensity.
    for (int row = 6; row <= 10; ++row) {
        EXPECT_EQ(TextChar(21, row), BackgroundChar) << row;
        EXPECT_EQ(TextAttr(21, row), 0x01) << row;
    }
    // The bottom shadow row starts one column right of the left edge (11), so the cell under the
    // left corner keeps its attribute.
    EXPECT_EQ(TextAttr(11, 10), 0x01);
    EXPECT_EQ(TextAttr(21, 5), BackgroundAttr);  // not beside the top row
    EXPECT_EQ(TextAttr(10, 10), BackgroundAttr); // not under the left corner
    EXPECT_EQ(TextAttr(22, 7), BackgroundAttr);
}

TEST(DrawBox, BorderStylesAndOutOfRangeStyle) {
    StartScreen("");
    struct StyleCase {
        int style;
        uint8_t topLeft, bottomRight, horizontal, vertical;
    };
    const StyleCase cases[] = {
        {0, 201, 188, 205, 186},  {1, 218, 217, 196, 179}, {2, 219, 219, 219, 219},
        {3, 213, 190, 205, 179},  {4, 214, 189, 196, 186}, {7, 201, 188, 205, 186},
        {-1, 201, 188, 205, 186},
    };
    for (const StyleCase& c : cases) {
        // Each draw covers the same 5 x 5 cells, so no refill is needed between cases.
        DrawBox(c.style, PanelAttr, 5, 5, 9, 9);
        EXPECT_EQ(TextChar(5, 5), c.topLeft) << c.style;
        EXPECT_EQ(TextChar(9, 9), c.bottomRight) << c.style;
        EXPECT_EQ(TextChar(7, 5), c.horizontal) << c.style;
        EXPECT_EQ(TextChar(5, 7), c.vertical) << c.style;
    }
}

TEST(DrawBox, NoShadowPastTheScreenEdges) {
    StartScreen("");
    // The box reaches column 80 and row 50. Its shadow would fall in column 81 and row 51, and the
    // loop checks that nothing wraps onto the columns left of the box.
    DrawBox(SingleBorder, PanelAttr, 60, 40, 80, 50);
    for (int row = 1; row <= 50; ++row) {
        for (int column = 1; column < 60; ++column) {
            ASSERT_EQ(TextAttr(column, row), BackgroundAttr) << column << "," << row;
        }
    }
    FillScreen(BackgroundAttr, BackgroundChar);
    // With the right edge at 79, column 80 takes the side shadow from row 41, but row 50 has no
    // row below it to shade.
    DrawBox(SingleBorder, PanelAttr, 60, 40, 79, 50);
    EXPECT_EQ(TextAttr(80, 41), 0x01); // the column shadow
    EXPECT_EQ(TextAttr(80, 40), BackgroundAttr);
    EXPECT_EQ(TextAttr(60, 50), PanelAttr); // no row below to shade
}

TEST(ShowMessage, CentresItsBoxAndRestoresTheScreen) {
    // The script's single key is the one ShowMessage reads before closing.
    StartScreen("x");
    const ScreenShot before = CurrentScreen();
    // A 10-character message gets a box from column 33 to 47 around the centre column 40. It has a
    // blank column on each side of the text, which starts at 35, and rows 23 to 27 around row 25.
    ShowMessage("0123456789", StatusOk);
    // ShowMessage reads exactly one key, so exactly one screenshot is taken.
    ASSERT_EQ(ScreensAtKeys().size(), 1u);
    const ScreenShot& shown = ScreensAtKeys()[0];
    EXPECT_EQ(shown.Text(33, 23, 1), "\xDA");
    EXPECT_EQ(shown.Text(47, 27, 1), "\xD9");
    EXPECT_EQ(shown.Text(35, 25, 10), "0123456789");
    EXPECT_EQ(shown.Attr(35, 25), StatusOk);
    EXPECT_EQ(shown.Attr(48, 28), 0x01); // the shadow's corner
    EXPECT_EQ(CurrentScreen().cells, before.cells);
}

TEST(ShowMessage, AMessageWiderThanTheScreenStaysInsideIt) {
    StartScreen("x");
    // The cursor is moved first, so the stored screen shows where the box goes with the cursor
    // left elsewhere.
    ConGotoXY(10, 40); // where earlier output left the cursor
    const ScreenShot before = CurrentScreen();
    std::string message;
    for (int i = 0; i < 12; ++i) {
        message += "0123456789";
    }
    ShowMessage(message, StatusError);
    // The box spans the screen; the text starts inside it and is cut at its
    // right side. The rest of the screen is as it was.
    EXPECT_TRUE(ShowsScreen(ScreensAtKeys()[0], "message_wider_than_the_screen"));
    EXPECT_EQ(CurrentScreen().cells, before.cells);
}

TEST(ShowMessage, AnExtendedKeyIsReadWhole) {
    // F10 is an extended key, and the next read returning 'q' shows that ShowMessage took all of
    // F10.
    StartScreen("{F10}q");
    ShowMessage("Hello", StatusError);
    EXPECT_EQ(KeyRead(), 'q');
}

struct PromptCase {
    const char* what;
    const char* script;
    InputKind kind;
    bool decimal;
    int expectResult;
    const char* expectText;
};

TEST(PromptLine, ReadsEachKindOfField) {
    const auto number = InputKind::NumberInput;
    const auto text = InputKind::TextInput;
    const auto yesNo = InputKind::YesNoInput;
    const PromptCase cases[] = {
        {"decimal number", "-12{Enter}", number, true, 0, "-12"},
        {"letters ignored in decimal", "1a2{Enter}", number, true, 0, "12"},
        {"backspace", "12{Bs}3{Enter}", number, true, 0, "13"},
        {"backspace on empty field", "{Bs}{Bs}7{Enter}", number, true, 0, "7"},
        {"extended keys ignored", "{Left}4{F3}2{Enter}", number, true, 0, "42"},
        {"tenth hex digit replaces the ninth", "123456789A{Enter}", number, false, 0, "12345678A"},
        {"hex letters", "-1a{Enter}", number, false, 0, "-1a"},
        {"full decimal field", "2147483647123{Enter}", number, true, 0, "2147483643"},
        {"leading zeros stay in the field", "000000000000009{Enter}", number, true, 0,
         "00000000009"},
        {"Enter on nothing cancels", "{Enter}", number, true, -1, ""},
        {"Esc cancels", "12{Esc}", number, true, -1, ""},
        {"text", "my.qvr{Enter}", text, true, 0, "my.qvr"},
        {"yes at once", "xy", yesNo, true, 0, "y"},
        {"no at once", "N", yesNo, true, 0, "N"},
        {"Enter before an answer", "{Enter}", yesNo, true, -1, ""},
        {"Esc before an answer", "{Esc}", yesNo, true, -1, ""},
    };
    for (const PromptCase& c : cases) {
        StartScreen(c.script);
        Editor().decimalMode = c.decimal;
        const ScreenShot before = CurrentScreen();
        // The buffer starts as "old", so each expected text shows the prompt replaces it, and an
        // empty result shows that a cancel clears it.
        std::string buffer = "old";
        // The result is 0 when a value is accepted and -1 on Enter with nothing typed or on Esc.
        const int result = PromptLine(buffer, "Enter a new value:", c.kind, 45);
        EXPECT_EQ(result, c.expectResult) << c.what;
        EXPECT_EQ(buffer, c.expectText) << c.what;
        EXPECT_EQ(CurrentScreen().cells, before.cells) << c.what; // the box is gone
        // Every key of each script must be consumed. For example, in "xy" the 'x' is ignored and
        // 'y' answers at once without an Enter.
        EXPECT_EQ(HeadlessKeysLeft(), 0u) << c.what;
    }
}

TEST(PromptLine, SizesTheBoxByMessageAndField) {
    struct BoxCase {
        InputKind kind;
        bool decimal;
        int maxLength;
        // The box width is the message, the field width and 6. For a decimal number field, (18 +
        // 11 + 6) / 2 = 17 gives left column 23.
        int expectLeft; // 40 - w
    };
    // "Enter a new value:" has 18 characters.
    const BoxCase cases[] = {
        {InputKind::NumberInput, true, 45, 40 - (18 + 11 + 6) / 2},
        {InputKind::NumberInput, false, 45, 40 - (18 + 9 + 6) / 2},
        {InputKind::YesNoInput, true, 45, 40 - (18 + 1 + 6) / 2},
        {InputKind::TextInput, true, 45, 40 - (18 + 45 + 6) / 2},
    };
    for (const BoxCase& c : cases) {
        // Screenshot 0 is taken at the read of '1' and screenshot 1 at the read of Esc, after '1'
        // is echoed.
        StartScreen("1{Esc}");
        Editor().decimalMode = c.decimal;
        std::string buffer;
        PromptLine(buffer, "Enter a new value:", c.kind, c.maxLength);
        const ScreenShot& asked = ScreensAtKeys()[0];
        const int left = c.expectLeft;
        EXPECT_EQ(asked.Text(left, 23, 1), "\xDA") << static_cast<int>(c.kind);
        // The box is symmetric about column 40, so the right corner is at 80 - left, for example
        // 57 when left is 23.
        EXPECT_EQ(asked.Text(80 - left, 27, 1), "\xD9") << static_cast<int>(c.kind);
        EXPECT_EQ(asked.Text(left + 2, 25, 18), "Enter a new value:");
        EXPECT_EQ(asked.Attr(left + 2, 25), PromptAttr);
        if (c.kind != InputKind::YesNoInput) {
            // The typed character stands where the field starts.
            EXPECT_EQ(ScreensAtKeys()[1].Text(left + 4 + 18, 25, 1), "1");
        }
    }
}

TEST(FormatValue, ShowsThirtyTwoBitValuesInEitherBase) {
    struct FormatCase {
        const char* format;
        int32_t value;
        const char* expected;
    };
    const FormatCase cases[] = {
        {"%-11ld", -1, "-1         "}, {"%-9lX", -1, "FFFFFFFF "},
        {"%8lX", 255, "      FF"},     {"%4ld", 12345, "12345"},
        {"%4d", -7, "  -7"},           {"%-9lX", INT32_MIN, "80000000 "},
        {"%5ld", 3, "    3"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(FormatValue(c.format, c.value), c.expected) << c.format << " " << c.value;
    }
}

TEST(AttributePickers, FieldAndNameColours) {
    StartScreen("");
    // FieldAttr picks the current-field colour only for the number stored as the view's field
    // number.
    CurrentView().fieldNumber = 3;
    FieldAttr(3);
    EXPECT_EQ(ConAttr(), CurrentFieldAttr);
    FieldAttr(2);
    EXPECT_EQ(ConAttr(), PanelAttr);
    // "ERROR" and "none" get their own colours, and any other name gets the panel colour.
    NameAttr("ERROR");
    EXPECT_EQ(ConAttr(), ErrorNameAttr);
    NameAttr("none");
    EXPECT_EQ(ConAttr(), NoneNameAttr);
    NameAttr("TROOA");
    EXPECT_EQ(ConAttr(), PanelAttr);
}

TEST(Vga, ClearAndPlotWithinTheScreenOnly) {
    StartScreen("");
    VideoSetMode(VideoGraphics);
    // The buffer is filled with a nonzero value first, so the check after ClearVga shows the
    // clear.
    for (uint8_t& pixel : VideoFrameBuffer()) {
        pixel = 9;
    }
    ClearVga();
    for (uint8_t pixel : VideoFrameBuffer()) {
        ASSERT_EQ(pixel, 0);
    }
    PutPixel(0, 0, 1);
    PutPixel(319, 199, 2);
    PutPixel(320, 0, 3);
    PutPixel(0, 200, 3);
    PutPixel(-1, 5, 3);
    PutPixel(5, -1, 3);
    EXPECT_EQ(VideoFrameBuffer()[0], 1);
    // Index 63999 is 199 * 320 + 319, the last pixel of a 320 x 200 buffer.
    EXPECT_EQ(VideoFrameBuffer()[63999], 2);
    int plotted = 0;
    for (uint8_t pixel : VideoFrameBuffer()) {
        plotted += pixel != 0;
    }
    // Only the two in-range plots land, and the four calls outside the screen change nothing.
    EXPECT_EQ(plotted, 2);
}

} // namespace
