#include "screen/line_input.h"

#include <cstdint>
#include <string>

#include "screen/number_parse.h"

namespace {

// A decimal field grows while its value stays within these bounds, so the
// next digit can never carry it far past the 32-bit range.
constexpr int32_t DecimalGrowthBound = 214748364;

// Hexadecimal fields hold at most this many characters (a sign and 8 digits).
constexpr int HexFieldLength = 9;

bool IsDigit(int key) {
    return key >= '0' && key <= '9';
}

bool IsHexLetter(int key) {
    return (key >= 'A' && key <= 'F') || (key >= 'a' && key <= 'f');
}

LineEdit Grow(std::string_view text, bool roomLeft) {
    if (roomLeft) {
        return LineEdit::Append;
    }
    return text.empty() ? LineEdit::Ignore : LineEdit::ReplaceLast;
}

LineEdit TextRule(std::string_view text, int key, int maxLength) {
    if (key < 32 || key > 127) {
        return LineEdit::Ignore;
    }
    return Grow(text, static_cast<int>(text.size()) < maxLength);
}

// A decimal text whose value lies beyond 32 bits would wrap around when read;
// a digit that would make one is refused rather than turning a large number
// negative.
bool BeyondInt32(std::string_view text) {
    size_t pos = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    int64_t magnitude = 0;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
        magnitude = magnitude * 10 + (text[pos] - '0');
        if (magnitude > int64_t{INT32_MAX} + 1) {
            return true;
        }
    }
    bool negative = !text.empty() && text[0] == '-';
    return magnitude > (negative ? int64_t{INT32_MAX} + 1 : int64_t{INT32_MAX});
}

LineEdit UnlessBeyondInt32(std::string_view text, int key, LineEdit edit) {
    if (edit == LineEdit::Ignore) {
        return edit;
    }
    std::string result(text.substr(0, edit == LineEdit::Append ? text.size() : text.size() - 1));
    result += static_cast<char>(key);
    return BeyondInt32(result) ? LineEdit::Ignore : edit;
}

LineEdit NumberRule(std::string_view text, int key, int maxLength, bool decimal) {
    bool sign = (key == '+' || key == '-') && text.empty();
    if (!sign && !IsDigit(key) && !(IsHexLetter(key) && !decimal)) {
        return LineEdit::Ignore;
    }
    int length = static_cast<int>(text.size());
    if (!decimal) {
        return Grow(text, length < HexFieldLength && length < maxLength);
    }
    int32_t value = ParseNumberInBase(text, true);
    bool withinBounds = value >= -DecimalGrowthBound && value <= DecimalGrowthBound;
    // Leading zeros keep the value small; the field length still caps the text.
    return UnlessBeyondInt32(text, key, Grow(text, withinBounds && length < maxLength));
}

} // namespace

LineEdit LineEditRule(std::string_view text, int key, InputKind kind, int maxLength, bool decimal) {
    switch (kind) {
    case InputKind::TextInput:
        return TextRule(text, key, maxLength);
    case InputKind::NumberInput:
        return NumberRule(text, key, maxLength, decimal);
    case InputKind::YesNoInput:
        return (key == 'y' || key == 'Y' || key == 'n' || key == 'N') ? LineEdit::Append
                                                                      : LineEdit::Ignore;
    }
    return LineEdit::Ignore;
}
