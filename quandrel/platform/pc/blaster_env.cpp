#include "platform/pc/blaster_env.h"

#include <cctype>

namespace {

int DigitValue(char c, unsigned base) {
    const int lower = std::tolower(static_cast<unsigned char>(c));
    int digit = 99;
    if (lower >= '0' && lower <= '9') {
        digit = lower - '0';
    } else if (lower >= 'a' && lower <= 'f') {
        digit = lower - 'a' + 10;
    }
    return digit < static_cast<int>(base) ? digit : -1;
}

} // namespace

std::vector<BlasterSetting> BlasterParse(std::string_view text) {
    std::vector<BlasterSetting> settings;
    size_t i = 0;
    while (i < text.size()) {
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i++])));
        if (letter != 'A' && letter != 'I' && letter != 'D') {
            continue;
        }
        const unsigned base = letter == 'A' ? 16 : 10;
        size_t p = i;
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) {
            ++p; // a number may follow after blanks, as scanf reads it
        }
        uint32_t value = 0;
        const size_t firstDigit = p;
        for (int d; p < text.size() && (d = DigitValue(text[p], base)) >= 0; ++p) {
            // Saturates at UINT32_MAX rather than wrapping when the value would overflow.
            value = value > (UINT32_MAX - static_cast<uint32_t>(d)) / base
                        ? UINT32_MAX
                        : value * base + static_cast<uint32_t>(d);
        }
        if (p > firstDigit) {
            settings.push_back({letter, value});
            // Resuming after the digits keeps hex digits from being read as letters: in "AD1" the
            // D belongs to the number 0xD1.
            i = p;
        }
    }
    return settings;
}
