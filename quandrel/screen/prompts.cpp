#include "screen/prompts.h"

#include <algorithm>
#include <cstdint>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "screen/editor_state.h"
#include "screen/saved_rect.h"
#include "screen/screen.h"
#include "screen/screen_focus.h"

namespace {

// Prompt and message boxes open over rows 23..27; with their shadow they
// cover rows 23..28 across the screen.
constexpr int BoxTop = 23;
constexpr int BoxBottom = 27;
constexpr int BoxTextRow = 25;
constexpr int SavedBottom = 28;

constexpr int HexFieldLength = 9;
constexpr int DecimalFieldLength = 11;

// The rows a centred box covers, kept while it is open.
constexpr ScreenRect BoxRows = {1, BoxTop, ScreenColumns, SavedBottom};

// The rectangle of a centred box of half-width w; one wider than the screen
// is cut at its edges.
ScreenRect CentredBox(int w) {
    return {std::max(1, 40 - w), BoxTop, std::min(ScreenColumns, 40 + w), BoxBottom};
}

// Draws a centred box of half-width w with the message on its middle row,
// cut where the box ends (a long message starts inside the box all the same).
void OpenCentredBox(int w, uint8_t attr, std::string_view message) {
    const ScreenRect box = CentredBox(w);
    DrawBox(SingleBorder, attr, box.left, box.top, box.right, box.bottom);
    ConSetAttr(attr);
    const int room = box.right - 2 - (box.left + 2) + 1;
    PutText(box.left + 2, BoxTextRow, message.substr(0, static_cast<size_t>(room)));
}

void WriteAt(int column, int row, char ch) {
    ConGotoXY(column, row);
    ConPutChar(ch);
}

// Where a yes/no question shows its answers for the mouse: "Yes" and "No"
// on the box's row below the question.
constexpr int AnswerRow = BoxTextRow + 1;
constexpr int YesColumn = 36;
constexpr int NoColumn = 42;

// Whether the mouse clicked on the answer of `width` cells from `column`.
bool ClickedOn(const MouseEvent& mouse, int column, int width) {
    const bool click =
        mouse.action == MouseAction::Click || mouse.action == MouseAction::DoubleClick;
    return click && mouse.row == AnswerRow && mouse.col >= column && mouse.col < column + width;
}

// The next key; with `answers`, a click on "Yes" or "No" is the key y or n
// and other mouse events do nothing.
int ReadKeyOrAnswer(bool answers) {
    if (!answers) {
        return KeyRead();
    }
    for (;;) {
        MouseEvent mouse;
        const int key = KeyReadOrMouse(&mouse);
        if (key != KeyMouse) {
            return key;
        }
        if (ClickedOn(mouse, YesColumn, 3)) {
            return 'y';
        }
        if (ClickedOn(mouse, NoColumn, 2)) {
            return 'n';
        }
    }
}

// The cells of an input field of `width` cells from `column`. A text that may
// grow past the field scrolls in it: once the text fills the field, its end is
// shown with the cursor after it on the field's last cell.
struct InputField {
    int column;
    int row;
    int width;
    bool scrolls;
    int shownLength = 0; // cells that hold text, to be blanked when it shrinks

    int ShownFrom(const std::string& text) const {
        const int length = static_cast<int>(text.size());
        return scrolls && length >= width ? length - width + 1 : 0;
    }
    int CursorColumn(const std::string& text) const {
        return column + static_cast<int>(text.size()) - ShownFrom(text);
    }
    void Show(const std::string& text) {
        std::string shown = text.substr(static_cast<size_t>(ShownFrom(text)));
        const int length = static_cast<int>(shown.size());
        shown.resize(static_cast<size_t>(std::max(length, shownLength)), ' ');
        shownLength = length;
        PutText(column, row, shown);
    }
};

int ReadLineOrAnswer(int column, int row, std::string& buffer, int width, int maxLength,
                     InputKind kind, bool answers) {
    InputField field{column != 0 ? column : ConWhereX(), row != 0 ? row : ConWhereY(), width,
                     maxLength > width};
    const int y = field.row;
    buffer.clear();
    for (;;) {
        if (field.scrolls) {
            field.Show(buffer);
        }
        const int x = field.CursorColumn(buffer);
        ConGotoXY(x, y);
        ConSetCursor(ConCursorNormal);
        const int key = ReadKeyOrAnswer(answers);
        ConSetCursor(ConCursorHidden);
        if (key == 0) {
            KeyRead(); // an extended key: its scan code is not input
            continue;
        }
        if (key == KeyEsc) {
            buffer.clear();
            return -1;
        }
        if (key == KeyEnter) {
            return buffer.empty() ? -1 : 0;
        }
        if (key == KeyBackspace && !buffer.empty()) {
            buffer.pop_back();
            if (!field.scrolls) {
                WriteAt(x - 1, y, ' ');
            }
        }
        const auto ch = static_cast<char>(key);
        const int at = field.CursorColumn(buffer);
        switch (LineEditRule(buffer, key, kind, maxLength, Editor().decimalMode)) {
        case LineEdit::Ignore:
            break;
        case LineEdit::Append:
            if (!field.scrolls) {
                WriteAt(at, y, ch);
            }
            buffer += ch;
            break;
        case LineEdit::ReplaceLast:
            if (!field.scrolls) {
                WriteAt(at - 1, y, ch);
            }
            buffer.back() = ch;
            break;
        }
        if (kind == InputKind::YesNoInput && !buffer.empty()) {
            return 0;
        }
    }
}

} // namespace

int ReadLine(int column, int row, std::string& buffer, int maxLength, InputKind kind) {
    return ReadLineOrAnswer(column, row, buffer, maxLength, maxLength, kind, false);
}

int PromptLine(std::string& buffer, std::string_view message, InputKind kind, int maxLength) {
    int fieldLength = maxLength;
    if (kind == InputKind::NumberInput) {
        fieldLength = Editor().decimalMode ? DecimalFieldLength : HexFieldLength;
    } else if (kind == InputKind::YesNoInput) {
        fieldLength = 1;
    }
    const int messageLength = static_cast<int>(message.size());
    const int w = (messageLength + fieldLength + 6) / 2;
    const int fieldColumn = 40 - w + 4 + messageLength;
    const SavedRect saved(BoxRows);
    const ScreenRect box = CentredBox(w);
    const BoxFocus focus({{box.left + 2, BoxTextRow, fieldColumn + fieldLength - 1, BoxTextRow},
                          box,
                          WithShadow(box)});
    OpenCentredBox(w, PromptAttr, message);
    // With a mouse, a question shows its answers to click on.
    const bool answers = kind == InputKind::YesNoInput && KeyMouseActive();
    if (answers) {
        PutText(YesColumn, AnswerRow, "Yes");
        PutText(NoColumn, AnswerRow, "No");
    }
    // A text (a file name, a path) may be longer than its field: it scrolls.
    const int longest = kind == InputKind::TextInput ? PromptTextLimit : fieldLength;
    return ReadLineOrAnswer(fieldColumn, BoxTextRow, buffer, fieldLength, longest, kind, answers);
}

void ShowMessage(std::string_view message, int attr) {
    if (ShowMessageThenKey(message, attr) == 0) {
        KeyRead();
    }
}

int ShowMessageThenKey(std::string_view message, int attr) {
    const int w = (static_cast<int>(message.size()) + 4) / 2;
    const SavedRect saved(BoxRows);
    const ScreenRect box = CentredBox(w);
    const BoxFocus focus({box, WithShadow(box)});
    OpenCentredBox(w, static_cast<uint8_t>(attr), message);
    return KeyRead();
}

void ShowOutcome(const Outcome& outcome) {
    if (!outcome.message.empty()) {
        ShowMessage(outcome.message, outcome.kind == OutcomeKind::Failed ? StatusError : StatusOk);
    }
}

void WaitForKey() {
    if (KeyRead() == 0) {
        KeyRead();
    }
}
