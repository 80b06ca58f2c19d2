#pragma once

#include "platform/pc/layer.h"

// The "BLASTER" environment variable as DOS programs read it: letters each
// followed by a number, e.g. "A220 I5 D1 H5 T6".

#include <cstdint>
#include <string_view>
#include <vector>

struct BlasterSetting {
    char letter;    // upper case: 'A', 'I' or 'D'
    uint32_t value; // after A hexadecimal, after I and D decimal
};

// The A, I and D settings in the order they appear. A letter without digits
// after it gives nothing; a number is read whole, so its digits are never
// taken for letters of their own; every other character is skipped.
std::vector<BlasterSetting> BlasterParse(std::string_view text);
