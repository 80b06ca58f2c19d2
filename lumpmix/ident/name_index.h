#pragma once
// Where the names of a list of entries stand, so that a list of thousands of
// entries is searched by name in constant time: for each name, the position
// of its first entry and how many entries carry it.
//
// Names compare as the lists compare them: byte for byte, case counting, up to
// the first NUL or `keyLength` bytes (8 for whole names, 4 for the sprite
// names of a sprite's frames); bytes after a NUL do not count.
//
// The index follows a list that only grows at its end: NameIndexAdd for each
// entry appended. A list changed at position p and after is brought up to
// date by forgetting each entry from p on (NameIndexForget, before the
// change) and adding each entry from p on, in order (after it); positions
// before p stay as they were.

#include "base/memory.h"

#include <cstdint>

struct NameIndexSlot {
    std::uint64_t key = 0;
    std::int32_t first = 0;
    std::int32_t count = 0; // 0: a free slot
};

struct NameIndex {
    MemBlock<NameIndexSlot> slots; // a power of two of them
    std::int32_t used = 0;         // slots in use, always fewer than there are
    int keyLength = 8;
};

// An empty index for a list of at most `capacity` entries.
void NameIndexAllocate(NameIndex& index, std::int32_t capacity, int keyLength);
void NameIndexRelease(NameIndex& index);
// The position of the first entry named `name`, or -1.
std::int32_t NameIndexFirst(const NameIndex& index, const char* name);
// How many entries are named `name`.
std::int32_t NameIndexCount(const NameIndex& index, const char* name);
// Notes an entry named `name` at `position`, which lies after every entry of
// that name already noted.
void NameIndexAdd(NameIndex& index, const char* name, std::int32_t position);
// Forgets one entry named `name` (one of those after the point of a change).
void NameIndexForget(NameIndex& index, const char* name);
