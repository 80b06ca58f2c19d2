#pragma once

#include <string>
#include <string_view>

#include "platform/dos/outcome.h"
#include "screen/line_input.h"

// One-line input, the centred prompt box and the centred status message box.
// The boxes restore the screen they cover when they close.

// Reads one line into `buffer` at (column, row) (0 = the cursor's column or
// row), at most maxLength characters of the given kind. Returns 0 when a
// line was entered (for yes/no as soon as y or n is typed), -1 on Esc or on
// Enter with nothing typed.
int ReadLine(int column, int row, std::string& buffer, int maxLength, InputKind kind);

// Asks `message` in a centred box and reads the answer with ReadLine; the
// field length follows the kind (numbers: by the current base; yes/no: 1;
// text: maxLength). A text may be up to PromptTextLimit characters long and
// scrolls in its field: the field shows its end, never a text cut short.
// Returns ReadLine's result.
inline constexpr int PromptTextLimit = 4095; // the longest path a system takes
int PromptLine(std::string& buffer, std::string_view message, InputKind kind, int maxLength);

// The colours of the status message box: of what was done, and of what
// could not be.
inline constexpr int StatusOk = 63;    // bright white on cyan
inline constexpr int StatusError = 79; // bright white on red

// Shows `message` in a centred box of the given attribute (StatusOk,
// StatusError, ...) until a key is pressed.
void ShowMessage(std::string_view message, int attr);

// The same, returning the key that closed the box for the caller to act on:
// its first code (0 for an extended key, whose second code is still to be read).
int ShowMessageThenKey(std::string_view message, int attr);

// Shows an outcome's message until a key is pressed, in a box of StatusError
// for a failure and of StatusOk for the rest; an outcome without a message (a
// cancelled prompt) shows nothing.
void ShowOutcome(const Outcome& outcome);

// Waits for one key; of an extended key the second code is read as well, so
// that it is not taken for the next key.
void WaitForKey();
