#pragma once
// Checked memory blocks: a failed allocation ends the program, so callers
// never test for null.

#include <cstdint>

// A new block of `size` bytes; a size below 1 is warned about and becomes 1.
void* MemAlloc(std::int32_t size);
// The block resized to `size` bytes, contents kept up to the smaller size.
void* MemResize(void* block, std::int32_t size);
void MemRelease(void* block);
// Keeps a record of the blocks given out and not yet released, so that
// MemReleaseAll can free what a command held when it ended early (a fuzz
// target turns the program's fatal end into a return). Off by default.
void MemTrackBlocks(bool on);
// Releases every block recorded and not yet released.
void MemReleaseAll();
// Copies `size` bytes (0 to 65535) in ascending address order, so closing a
// gap inside one array by moving its tail down is safe.
void MemMove(void* destination, const void* source, std::int32_t size);
