/*
 * Checks, case by case, the parser for typed numbers in decimal and hexadecimal. It also checks
 * the rule that decides whether a key appends to the line being typed, replaces its last
 * character, or is ignored.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "screen/line_input.h"
#include "screen/number_parse.h"

namespace {

struct ParseCase {
    const char* text;
    bool decimal;
    std::int32_t expected;
};

TEST(ParseNumber, ReadsBothBases) {
    // Decimal skips leading blanks, takes one sign, stops at the first non-digit ("12ab" gives 12)
    // and wraps modulo 2^32. Hexadecimal refuses the whole text on any bad digit and reads at most
    // eight digits.
    const ParseCase cases[] = {
        {"0", true, 0},
        {"123", true, 123},
        {"  -42", true, -42},
        {"+17", true, 17},
        {"12ab", true, 12},
        {"abc", true, 0},
        {"", true, 0},
        {"-", true, 0},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", true, INT32_MIN}, // beyond 32 bits wraps around
        {"0000000000000012", true, 12},
        {"FFFFFFFF", false, -1},
        {"-1A", false, -26},
        {"+10", false, 16},
        {"1G", false, 0},
        {"G", false, 0},
        {"-1G", false, 0}, // the sign is not applied to a refused text
        {"ff", false, 255},
        {"123456789", false, 0x12345678}, // nine digits: only eight count
        {"012345678", false, 0x12345678}, // a leading zero keeps the value small
        {"7FFFFFFF", false, INT32_MAX},
        {"80000000", false, INT32_MIN},
        {"", false, 0},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(ParseNumberInBase(c.text, c.decimal), c.expected)
            << '"' << c.text << "\" decimal=" << c.decimal;
    }
}

struct EditCase {
    const char* text;
    int key;
    InputKind kind;
    int maxLength;
    bool decimal;
    LineEdit expected;
};

TEST(LineEditRule, AcceptsAndLimitsEachKind) {
    using enum LineEdit;
    const auto text = InputKind::TextInput;
    const auto number = InputKind::NumberInput;
    const auto yesNo = InputKind::YesNoInput;
    // Text fields take characters from 32 up. Number fields take a sign only as the first
    // character. In decimal, a digit is taken only if the value stays within 32 bits, so
    // "214748364" accepts 7 but not 8. On a full line, an accepted key replaces the last
    // character, again only if the result still fits: "2147483647" accepts 1 but not 9.
    const EditCase cases[] = {
        {"", 'a', text, 45, true, Append},
        {"ab", '~', text, 45, true, Append},
        {"ab", 127, text, 45, true, Append},
        {"ab", 31, text, 45, true, Ignore},
        {"ab", 8, text, 45, true, Ignore},
        {"abc", 'd', text, 3, true, ReplaceLast},
        {"", 'x', text, 0, true, Ignore},
        {"", '-', number, 11, true, Append},
        {"", '+', number, 11, true, Append},
        {"1", '-', number, 11, true, Ignore},
        {"", 'a', number, 11, true, Ignore}, // a letter in a decimal field
        {"", 'a', number, 9, false, Append},
        {"", 'F', number, 9, false, Append},
        {"", 'g', number, 9, false, Ignore},
        {"", 8, number, 11, true, Ignore},
        {"12345678", '9', number, 9, false, Append},
        {"123456789", 'A', number, 9, false, ReplaceLast}, // a tenth hex digit
        {"214748364", '7', number, 11, true, Append},      // tenth digit still appended
        {"2147483647", '1', number, 11, true, ReplaceLast},
        {"-214748364", '8', number, 11, true, Append},
        {"-2147483648", '1', number, 11, true, ReplaceLast},
        {"214748364", '8', number, 11, true, Ignore},  // would wrap past 32 bits
        {"2147483647", '9', number, 11, true, Ignore}, // replacing would wrap too
        {"-214748364", '9', number, 11, true, Ignore},
        {"00000000000", '5', number, 11, true, ReplaceLast}, // zeros stay in the field
        {"0000000000", '5', number, 11, true, Append},
        {"", 'y', yesNo, 1, true, Append},
        {"", 'N', yesNo, 1, true, Append},
        {"", 'x', yesNo, 1, true, Ignore},
        {"", 13, yesNo, 1, true, Ignore},
    };
    for (const EditCase& c : cases) {
        EXPECT_EQ(LineEditRule(c.text, c.key, c.kind, c.maxLength, c.decimal), c.expected)
            << '"' << c.text << "\" key " << c.key << " kind " << static_cast<int>(c.kind);
    }
}

} // namespace
