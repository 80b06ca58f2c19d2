#pragma once

#include <cstdint>
#include <string_view>

// Reads a typed number in the given base. Decimal: leading white space, an
// optional sign, digits up to the first other character; no digits gives 0
// and values beyond 32 bits wrap. Hexadecimal: one optional sign, then hex
// digits until the value passes 0x0FFFFFFF (the rest is ignored); any other
// character makes the result 0.
int32_t ParseNumberInBase(std::string_view text, bool decimal);

// ParseNumberInBase in the editor's current base.
int32_t ParseNumber(std::string_view text);
