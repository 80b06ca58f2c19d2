#include "editor/text_editor.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "editor/change_marks.h"
#include "editor/list_columns.h"
#include "editor/list_page.h"
#include "platform/console/console.h"
#include "platform/console/format.h"
#include "platform/console/keyboard.h"
#include "platform/console/text_screen.h"
#include "platform/console/viewport.h"
#include "screen/editor_state.h"
#include "screen/line_input.h"
#include "screen/prompts.h"
#include "screen/saved_rect.h"
#include "screen/screen.h"
#include "screen/screen_focus.h"
#include "tables/game_tables.h"
#include "tables/version_profile.h"

namespace {

// --- The string list ---

constexpr std::size_t ListTextColumns = 63;
constexpr std::size_t ListTextShown = 59; // longer strings are cut here and get "..."

bool IsShownAsEscape(char ch) {
    return ch == '\n' || ch == '\r' || ch == '\t' || ch == '\b' || ch == '\f';
}

// One line of the list: control characters as "~", long strings cut, padded
// over the whole row so no character of the string shown before stays.
std::string ListText(std::string text) {
    if (text.size() > ListTextShown) {
        text.resize(ListTextShown);
        text += "...";
    }
    std::replace_if(text.begin(), text.end(), IsShownAsEscape, '~');
    text.resize(ListTextColumns, ' ');
    return text;
}

std::string TextColumnText(int record, const ListColumn&) {
    const GameTables& tables = Tables();
    return ListText(TextAt(tables, TextStringOffset(tables, record)));
}

void DrawTextRow(int record, int row, bool current) {
    const GameTables& tables = Tables();
    const int offset = TextStringOffset(tables, record);
    if (offset < 0) {
        return; // the block holds fewer strings than the profile counts
    }
    ConSetAttr(PanelAttr);
    PutText(5, row, Format(Editor().decimalMode ? "%6d" : "%6X", offset & 0xFFFF));
    PutListColumns(TextColumns, record, row, current, TextColumnText,
                   [](int string, int n) { return ValueChanged(ChangeTable::Text, string, n); });
}

constexpr ListLayout TextListLayout = {3,           3,          77, 47, 5, "Text", "Offset   Text",
                                       TextColumns, DrawTextRow};

// --- Showing a string with its escape codes ---

constexpr int TextLeft = 3;
constexpr int TextRight = 78; // a character that would start beyond this begins a new row

// Where the next character of a string goes.
struct TextPos {
    int x;
    int y;
};

// The escape code a control character is shown as, or "" for a character
// shown as itself.
std::string_view EscapeCode(char ch) {
    switch (ch) {
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    case '\b':
        return "\\b";
    case '\f':
        return "\\f";
    default:
        return "";
    }
}

bool EndsRow(char ch) {
    return ch == '\n' || ch == '\r';
}

// The position at which a character shown at `at` starts: a full row goes on
// at the left of the next.
TextPos WrapAt(TextPos at) {
    return at.x > TextRight ? TextPos{TextLeft, at.y + 1} : at;
}

// The position after one character shown from `at` (already wrapped).
TextPos StepOver(TextPos at, char ch) {
    if (EndsRow(ch)) {
        return {TextLeft, at.y + 1};
    }
    return {at.x + std::max<int>(1, static_cast<int>(EscapeCode(ch).size())), at.y};
}

// Writes one character at `at` (already wrapped): an escape code in
// `escapeAttr`, anything else in `textAttr`. Rows below `lastRow` lie outside
// the box and are not written.
void ShowChar(TextPos at, char ch, int lastRow, uint8_t textAttr, uint8_t escapeAttr) {
    if (at.y > lastRow) {
        return;
    }
    const std::string_view code = EscapeCode(ch);
    ConSetAttr(code.empty() ? textAttr : escapeAttr);
    PutText(at.x, at.y, code.empty() ? std::string_view(&ch, 1) : code);
}

// Shows a string from `from`; returns where the next character would go.
TextPos ShowString(std::string_view text, TextPos from, int lastRow, uint8_t textAttr,
                   uint8_t escapeAttr) {
    TextPos at = from;
    for (char ch : text) {
        at = WrapAt(at);
        ShowChar(at, ch, lastRow, textAttr, escapeAttr);
        at = StepOver(at, ch);
    }
    return at;
}

// Where the character after `text` shown from `from` would go.
TextPos MeasureString(std::string_view text, TextPos from) {
    TextPos at = from;
    for (char ch : text) {
        at = StepOver(WrapAt(at), ch);
    }
    return at;
}

// --- The string view box and the input box ---

constexpr uint8_t ViewAttr = 0x3F;
constexpr uint8_t ViewEscapeAttr = 0x38;
constexpr uint8_t InputEscapeAttr = 0x28;
constexpr int ViewFirstRow = 5;
constexpr int InputCountColumn = 75;

// Where the two boxes stand. On a display that shows the whole screen the
// string's box takes rows 1..24 and the input box rows 27..49. A smaller
// terminal shows a window onto the screen that follows the input; there the
// input box moves up under the string's first lines, so that the window
// holds both, and the boxes end where the window can reach (a scroll bar may
// take the screen's last column).
struct EditLayout {
    ScreenRect viewBox;
    int viewLastRow; // the last row of the string inside its box
    ScreenRect inputBox;
    int labelRow;
    int inputFirstRow;
    int inputLastRow;
};

EditLayout LayoutForDisplay(bool viewOnly) {
    constexpr int InputTop = 27; // on the whole screen
    constexpr int InputHeight = 23;
    const ViewportShown shown = ViewportShownNow();
    const int right = std::min(TextCols, shown.reachColumn);
    // The input's first row is the window's last when the window stands at
    // the top; the string keeps at least one row.
    const int inputTop =
        viewOnly ? InputTop : std::clamp(shown.rows - 4, ViewFirstRow + 2, InputTop);
    const int viewBottom = std::min(24, inputTop - 1);
    return {.viewBox = {1, 1, right, viewBottom},
            .viewLastRow = viewBottom - 1,
            .inputBox = {1, inputTop, right, inputTop + InputHeight - 1},
            .labelRow = inputTop + 2,
            .inputFirstRow = inputTop + 4,
            .inputLastRow = inputTop + InputHeight - 2};
}

// The slot of the current string and the lengths a replacement may have.
struct StringSlot {
    int offset;
    std::string text;
    int minLength;
    int maxLength;
};

bool FindCurrentString(StringSlot& slot) {
    const GameTables& tables = Tables();
    const int offset = TextStringOffset(tables, EditorView(ScreenId::TextEditor).itemIndex);
    if (offset < 0) {
        return false;
    }
    slot.offset = offset;
    slot.text = TextAt(tables, offset);
    const int size = TextSlotSize(slot.text.size());
    // A replacement must round to the same slot size, so that the walk and
    // every pointer into the block stay valid; and it never reaches past the
    // block, even for a last string that has no zero before the block's end.
    const int blockEnd = std::min(static_cast<int>(tables.text.size()), CurrentProfile().textSize);
    slot.maxLength = std::min(size - 1, blockEnd - offset - 1);
    slot.minLength = std::min(size - 4, slot.maxLength);
    return slot.maxLength >= 0;
}

// The typed replacement and where it is shown.
struct StringInput {
    explicit StringInput(const EditLayout& layout)
        : first{TextLeft, layout.inputFirstRow}, lastRow(layout.inputLastRow), cursor(first) {}
    TextPos first;
    int lastRow;
    std::string text;
    TextPos cursor;
    bool changed = false;
};

void TypeChar(StringInput& input, char ch) {
    input.changed = true;
    input.text += ch;
    const TextPos at = WrapAt(input.cursor);
    ShowChar(at, ch, input.lastRow, PromptAttr, InputEscapeAttr);
    input.cursor = StepOver(at, ch);
}

// Takes back the last typed character; a newline takes the cursor back to
// the end of the row before.
void EraseChar(StringInput& input) {
    const char ch = input.text.back();
    input.text.pop_back();
    if (input.text.empty()) {
        input.changed = false; // nothing left to save
    }
    const TextPos from = MeasureString(input.text, input.first);
    const TextPos at = WrapAt(from);
    const int width = std::max<int>(1, static_cast<int>(EscapeCode(ch).size()));
    if (at.y <= input.lastRow) {
        ConSetAttr(PromptAttr);
        PutText(at.x, at.y, std::string(static_cast<std::size_t>(width), ' '));
    }
    input.cursor = from;
}

int ReadInputKey(const StringInput& input, int labelRow) {
    ConSetAttr(PromptAttr);
    PutText(InputCountColumn, labelRow, Format("%3d", static_cast<int>(input.text.size())));
    ConGotoXY(input.cursor.x, input.cursor.y);
    ConSetCursor(ConCursorNormal);
    const int key = KeyRead();
    ConSetCursor(ConCursorHidden);
    return key;
}

bool IsYes(const std::string& answer) {
    return answer == "y" || answer == "Y";
}

// Runs the input box until the edit ends. Returns true when the replacement
// was stored.
bool ReadReplacement(const StringSlot& slot, const EditLayout& layout) {
    ConSetAttr(PromptAttr);
    PutText(TextLeft, layout.labelRow,
            Format("Enter new text. ESC quits, %3d chars min, %3d chars max. Current len:",
                   slot.minLength, slot.maxLength));
    StringInput input(layout);
    // The answer is kept for the whole edit: after a "y" refused as too short,
    // Esc with everything erased checks the length again without asking.
    std::string answer;
    for (;;) {
        const int key = ReadInputKey(input, layout.labelRow);
        const int length = static_cast<int>(input.text.size());
        if (key == 0) {
            KeyRead(); // an extended key is not input
        } else if (key == KeyBackspace) {
            if (length > 0) {
                EraseChar(input);
            }
        } else if (key == KeyEnter) {
            if (length < slot.maxLength) {
                TypeChar(input, '\n');
            }
        } else if (key == KeyEsc) {
            if (input.changed) {
                std::string reply;
                if (PromptLine(reply, "Save your text changes?", InputKind::YesNoInput, 1) != 0) {
                    continue;
                }
                answer = reply;
            }
            if (!IsYes(answer)) {
                return false;
            }
            if (length < slot.minLength) {
                ShowMessage("Text does not meet minimum length!", StatusError);
                continue;
            }
            // Only the new text and its zero are written: the rest of the slot
            // keeps its bytes, and nothing outside the slot is touched.
            std::vector<uint8_t>& block = Tables().text;
            const auto at = block.begin() + slot.offset;
            std::copy(input.text.begin(), input.text.end(), at);
            *(at + length) = 0;
            return true;
        } else if (length < slot.maxLength) {
            TypeChar(input, static_cast<char>(key));
        }
    }
}

} // namespace

void DrawTextList() {
    DrawListScreen(TextListLayout);
}

int EditString(bool viewOnly) {
    StringSlot slot;
    try {
        if (!FindCurrentString(slot)) {
            return -1;
        }
    } catch (const std::bad_alloc&) {
        ShowMessage("Out of memory!", StatusError);
        return -1;
    }
    const EditLayout layout = LayoutForDisplay(viewOnly);
    const ScreenRect& viewBox = layout.viewBox;
    const ScreenRect& inputBox = layout.inputBox;
    const SavedRect upper({1, 1, 80, 25});
    std::optional<SavedRect> lower;
    if (!viewOnly) {
        lower.emplace(ScreenRect{1, inputBox.top, 80, 50});
    }
    if (!upper.Held() || (lower && !lower->Held())) {
        ShowMessage("Out of memory!", StatusError);
        return -1;
    }

    // Typing goes on in the input box (the cursor always stays in view); in
    // a window the string's first lines come next, then the whole boxes.
    const ScreenRect start = {1, 1, inputBox.right, layout.inputFirstRow};
    const BoxFocus focus = viewOnly ? BoxFocus({viewBox, WithShadow(viewBox)})
                                    : BoxFocus({start, inputBox, WithShadow(inputBox), viewBox});
    DrawBox(SingleBorder, ViewAttr, viewBox.left, viewBox.top, viewBox.right, viewBox.bottom);
    if (!viewOnly) {
        DrawBox(SingleBorder, PromptAttr, inputBox.left, inputBox.top, inputBox.right,
                inputBox.bottom);
    }
    ConSetAttr(ViewAttr);
    PutText(TextLeft, 3, "This is the current text string:");
    ShowString(slot.text, {TextLeft, ViewFirstRow}, layout.viewLastRow, ViewAttr, ViewEscapeAttr);

    if (viewOnly) {
        WaitForKey();
        return 0;
    }
    return ReadReplacement(slot, layout) ? 0 : -1;
}
