#pragma once
// The start-up banner and the self-test of the integer types and byte order.

#include <cstdint>

inline constexpr const char* ProgramName = "Lumpmix";

// Prints the banner (whatever the verbosity level), then runs the self-test.
void ShowBanner();
// Stops the program unless `value`, the bytes 0x68 0x19 0x06 0x24 read as a
// native 32-bit integer, shows a little-endian processor.
void CheckByteOrder(std::uint32_t value);
