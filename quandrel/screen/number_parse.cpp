/*
 * Converts typed field text into signed 32-bit values. ParseNumber takes the base from the
 * editor's decimalMode, and ParseNumberInBase picks the decimal or the hexadecimal reader.
 */
#include "screen/number_parse.h"

#include "screen/editor_state.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    // Any character that is not a hex digit gives -1, which makes ParseHex give up with 0.
    return -1;
}

// Unsigned arithmetic gives the 32-bit wrap-around without undefined behaviour.
int32_t ParseDecimal(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos])) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    uint32_t value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10u + static_cast<uint32_t>(text[pos] - '0');
    }
    // Negating in unsigned form lets "-2147483648" come out as INT32_MIN; an empty text or a lone
    // sign gives 0.
    return static_cast<int32_t>(negative ? 0u - value : value);
}

int32_t ParseHex(std::string_view text) {
    size_t pos = 0;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        pos = 1;
    }
    uint32_t value = 0;
    // Stopping once value passes 0x0FFFFFFF keeps the next step within 32 bits, since 0x0FFFFFFF *
    // 16 + 15 is 0xFFFFFFFF. So "-10" gives -16, while "1G" returns 0.
    for (; pos < text.size() && value <= 0x0FFFFFFFu; ++pos) {
        int digit = HexDigitValue(text[pos]);
        if (digit < 0) {
            return 0;
        }
        value = value * 16u + static_cast<uint32_t>(digit);
    }
    bool negative = !text.empty() && text[0] == '-';
    return static_cast<int32_t>(negative ? 0u - value : value);
}

} // namespace

int32_t ParseNumberInBase(std::string_view text, bool decimal) {
    return decimal ? ParseDecimal(text) : ParseHex(text);
}

int32_t ParseNumber(std::string_view text) {
    return ParseNumberInBase(text, Editor().decimalMode);
}
