#pragma once

#include <string_view>

// The three kinds of one-line input field.
enum class InputKind : int {
    TextInput = 0,
    NumberInput = 1,
    YesNoInput = 2,
};

// What a typed character does to an input field.
enum class LineEdit {
    Ignore,      // the character is not accepted
    Append,      // the character is added after the text
    ReplaceLast, // the field is full: the character replaces the last one
};

// Decides what a character does to a field holding `text`: which characters
// each kind accepts and when a full field replaces its last character instead
// of growing. `decimal` is the number base of NumberInput fields.
LineEdit LineEditRule(std::string_view text, int key, InputKind kind, int maxLength, bool decimal);
