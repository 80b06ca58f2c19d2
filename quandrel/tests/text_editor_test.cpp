#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/editor_loop.h"
#include "editor/text_editor.h"
#include "editor_fixture.h"
#include "platform/console/video.h"
#include "platform/frontends/headless.h"
#include "screen/editor_state.h"
#include "screen/screen.h"
#include "tables/game_tables.h"
#include "tables/version_profile.h"

namespace {

// The fixture's block holds 245 names in 8-byte slots, then empty strings;
// the strings under test are placed from here on, one at each index.
constexpr int FirstFreeIndex = 245;
constexpr int FirstFreeOffset = FirstFreeIndex * 8;

// Writes `slot` (a string, its zero and any tail bytes) at the first free
// offset and makes that string the text screen's current one.
int PlaceSlot(const std::string& slot) {
    std::copy(slot.begin(), slot.end(), Tables().text.begin() + FirstFreeOffset);
    EditorView(ScreenId::TextEditor).itemIndex = FirstFreeIndex;
    return FirstFreeOffset;
}

std::string SlotBytes(int offset, int size) {
    const auto at = Tables().text.begin() + offset;
    return std::string(at, at + size);
}

void StartTextEditor(std::string_view script) {
    StartEditorFixture(1, script);
    VideoSetMode(VideoText50);
    FillScreen(BackgroundAttr, BackgroundChar);
}

using namespace std::string_literals;

// A 5-character string has an 8-byte slot: replacements of 4 to 7
// characters. The bytes of the slot after the new zero keep their content.
TEST(EditString, ReplacementKeepsTheSlot) {
    struct Case {
        const char* what;
        std::string slot;
        const char* script;
        int result;
        std::string after;
    };
    const Case cases[] = {
        {"Esc at once", "abcde\0XY"s, "{Esc}", -1, "abcde\0XY"s},
        {"answered no", "abcde\0XY"s, "wxyz{Esc}n", -1, "abcde\0XY"s},
        {"question cancelled, then no", "abcde\0XY"s, "wxyz{Esc}{Esc}{Esc}n", -1, "abcde\0XY"s},
        {"shortest", "abcde\0XY"s, "wxyz{Esc}y", 0, "wxyz\0\0XY"s},
        {"keys beyond the longest ignored", "abcde\0XY"s, "12345678{Esc}y", 0, "1234567\0"s},
        {"typed newline", "abcde\0XY"s, "12{Enter}4{Esc}y", 0, "12\n4\0\0XY"s},
        {"too short, then long enough", "abcde\0XY"s, "123{Esc}yx4{Esc}y", 0, "1234\0\0XY"s},
        {"extended keys are not input", "abcde\0XY"s, "{Left}wx{F1}yz{Esc}Y", 0, "wxyz\0\0XY"s},
        // A 3-character string may be replaced by 0 to 3 characters, yet an
        // erased input is never stored: Esc then ends without asking.
        {"erased to nothing", "abc\0"s, "a{Bs}{Esc}", -1, "abc\0"s},
        {"empty input", "abc\0"s, "{Esc}", -1, "abc\0"s},
        // After a refused y, Esc with everything erased checks again without
        // asking, and the edit goes on.
        {"refused yes is remembered", "abcde\0XY"s, "123{Esc}yx{Bs}{Bs}{Bs}{Esc}xq{Esc}n", -1,
         "abcde\0XY"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartTextEditor(c.script);
        const int offset = PlaceSlot(c.slot);
        const std::vector<uint8_t> before = Tables().text;
        EXPECT_EQ(EditString(false), c.result);
        EXPECT_EQ(HeadlessKeysLeft(), 0u);
        EXPECT_EQ(SlotBytes(offset, static_cast<int>(c.slot.size())), c.after);
        // Nothing outside the slot changes.
        std::vector<uint8_t> outside = Tables().text;
        std::copy(before.begin() + offset, before.begin() + offset + c.slot.size(),
                  outside.begin() + offset);
        EXPECT_EQ(outside, before);
    }
}

TEST(EditString, ShowsLimitsCountAndMessages) {
    StartTextEditor("12{Esc}yx{Esc}n");
    PlaceSlot("abcde\0XY"s);
    EXPECT_EQ(EditString(false), -1);
    const std::vector<ScreenShot>& shots = ScreensAtKeys();
    ASSERT_EQ(shots.size(), 7u);
    EXPECT_EQ(shots[0].Text(3, 29, 75), "Enter new text. ESC quits,   4 chars min,   7 chars max. "
                                        "Current len:     0");
    EXPECT_EQ(shots[2].Text(75, 29, 3), "  2");
    EXPECT_TRUE(shots[3].Contains("Save your text changes?"));
    EXPECT_TRUE(shots[4].Contains("Text does not meet minimum length!"));
    EXPECT_EQ(shots[4].Attr(40, 25), 0x4F);
    // The message box has closed and the typed text is still there.
    EXPECT_EQ(shots[5].Text(3, 31, 3), "12 ");
    EXPECT_TRUE(shots[6].Contains("Save your text changes?"));
}

// A typed newline shows as "\n" and moves the input to the next row;
// Backspace right after it takes the cursor back to the end of the row above.
TEST(EditString, BackspaceAcrossATypedNewline) {
    StartTextEditor("ab{Enter}{Bs}cd{Esc}y");
    const int offset = PlaceSlot("abcde\0XY"s);
    EXPECT_EQ(EditString(false), 0);
    const std::vector<ScreenShot>& shots = ScreensAtKeys();
    EXPECT_EQ(shots[3].Text(3, 31, 4), "ab\\n");
    EXPECT_EQ(shots[3].Attr(5, 31), 0x28);
    EXPECT_EQ(shots[3].Attr(3, 31), 0x2F);
    EXPECT_EQ(shots[5].Text(3, 31, 4), "abc ");
    EXPECT_EQ(shots[5].Text(3, 32, 2), "  ");
    EXPECT_EQ(SlotBytes(offset, 8), "abcd\0\0XY"s);
}

// Viewing shows the string with its escape codes, changes nothing and puts
// the screen back.
TEST(EditString, ViewShowsEscapeCodesAndChangesNothing) {
    StartTextEditor("x");
    PlaceSlot("a\tb\nc\0\0\0"s);
    const ScreenShot before = CurrentScreen();
    const std::vector<uint8_t> text = Tables().text;
    EXPECT_EQ(EditString(true), 0);
    const ScreenShot& shot = ScreensAtKeys().back();
    EXPECT_EQ(shot.Text(3, 3, 32), "This is the current text string:");
    EXPECT_EQ(shot.Text(3, 5, 6), "a\\tb\\n");
    EXPECT_EQ(shot.Attr(3, 5), 0x3F);
    EXPECT_EQ(shot.Attr(4, 5), 0x38);
    EXPECT_EQ(shot.Attr(7, 5), 0x38);
    EXPECT_EQ(shot.Text(3, 6, 2), "c ");
    EXPECT_FALSE(shot.Contains("Enter new text.")); // no input box
    EXPECT_EQ(Tables().text, text);
    EXPECT_EQ(CurrentScreen().cells, before.cells);
}

// A long string wraps inside the view box.
TEST(EditString, ViewWrapsLongLines) {
    StartTextEditor("x");
    std::string slot(80, 'a');
    slot[76] = 'b';
    slot += std::string(4, '\0');
    PlaceSlot(slot);
    EditString(true);
    const ScreenShot& shot = ScreensAtKeys().back();
    EXPECT_EQ(shot.Text(78, 5, 1), "a");
    EXPECT_EQ(shot.Text(79, 5, 1), " ");
    EXPECT_EQ(shot.Text(3, 6, 4), "baaa");
}

// Space on the text screen views, Enter edits; only a stored string counts
// as a change to write.
TEST(TextStringScreen, ViewingIsNoChangeAndStoringIs) {
    StartTextEditor("x{F7}{Space}x{Esc}");
    PlaceSlot("abcde\0\0\0"s);
    EditorLoop();
    EXPECT_FALSE(Editor().unsavedChanges);
    EXPECT_EQ(HeadlessKeysLeft(), 0u);

    StartTextEditor("x{F7}{Enter}wxyz{Esc}y{Esc}y");
    const int offset = PlaceSlot("abcde\0\0\0"s);
    EditorLoop();
    EXPECT_EQ(HeadlessKeysLeft(), 0u);
    EXPECT_TRUE(Editor().unsavedChanges);
    EXPECT_EQ(SlotBytes(offset, 8), "wxyz\0\0\0\0"s);
}

TEST(DrawTextList, RowsShowOffsetsAndCutStrings) {
    StartTextEditor("");
    const std::string sixty(60, 'x');
    const std::string fiftyNine(59, 'y');
    GameTables& tables = Tables();
    const auto put = [&](int offset, const std::string& text) {
        std::copy(text.begin(), text.end(), tables.text.begin() + offset);
    };
    // Strings 245.. : 60 characters (slot 64), 59 (slot 60), a tab.
    put(FirstFreeOffset, sixty);
    put(FirstFreeOffset + 64, fiftyNine);
    put(FirstFreeOffset + 124, "a\tb\r\n");
    Editor().screen = ScreenId::TextEditor;
    ScreenView& view = EditorView(ScreenId::TextEditor);
    view.topIndex = FirstFreeIndex;
    view.itemIndex = FirstFreeIndex + 1;
    Editor().redrawLevel = RedrawLevel::Full;
    DrawTextList();

    const ScreenShot shot = CurrentScreen();
    EXPECT_EQ(shot.Text(5, 5, 4), "Text");
    EXPECT_EQ(shot.Text(5, 6, 13), "Offset   Text");
    EXPECT_EQ(shot.Text(5, 8, 6), "  1960");
    EXPECT_EQ(shot.Text(14, 8, 63), std::string(59, 'x') + "...\x20");
    EXPECT_EQ(shot.Text(14, 9, 63), fiftyNine + "    ");
    EXPECT_EQ(shot.Attr(14, 9), 0x1D); // the current string
    EXPECT_EQ(shot.Attr(14, 8), 0x1F);
    EXPECT_EQ(shot.Text(14, 10, 6), "a~b~~ ");
    EXPECT_EQ(shot.Text(5, 10, 6), "  2084");

    Editor().decimalMode = false;
    Editor().redrawLevel = RedrawLevel::Page;
    DrawTextList();
    EXPECT_EQ(CurrentScreen().Text(5, 10, 6), "   824");
}

} // namespace
