#pragma once
// Checked memory blocks: a failed allocation ends the program, so callers
// never test for null.

#include <cstdint>

// A new block of `size` bytes; a size below 1 is warned about and becomes 1.
void* MemAlloc(std::int32_t size);
// The block resized to `size` bytes, contents kept up to the smaller size.
void* MemResize(void* block, std::int32_t size);
void MemRelease(void* block);
// Copies `size` bytes (0 to 65535) in ascending address order, so closing a
// gap inside one array by moving its tail down is safe.
void MemMove(void* destination, const void* source, std::int32_t size);
