#pragma once
// Little-endian numbers in memory, read and written byte by byte so that
// neither the host's byte order nor alignment matters.

#include <cstdint>

std::int32_t SwapInt32(std::int32_t value);
// The 32-bit little-endian value stored at `address` (need not be aligned).
std::int32_t PeekInt32(const void* address);
std::int16_t PeekInt16(const void* address);
void PokeInt32(void* address, std::int32_t value);
void PokeInt16(void* address, std::int16_t value);
