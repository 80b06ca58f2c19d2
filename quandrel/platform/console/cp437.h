#pragma once

#include <cstdint>
#include <string>

// Code page 437, the character set of the PC text screen, and Unicode.

// The Unicode character shown for a code page 437 byte (all 256 codes, the
// control codes as the PC draws them; 0 shows as a blank).
char32_t Cp437ToUnicode(uint8_t code);

// The code page 437 byte for a Unicode character, or -1 when it has none.
int Cp437FromUnicode(char32_t ch);

// Appends the UTF-8 form of a code page 437 byte to the text.
void Cp437AppendUtf8(std::string& text, uint8_t code);
