#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tables/game_tables.h"
#include "tables/version_profile.h"

// The tables as the executable and patch files store them: each a run of
// `count` records of `recordSize` bytes, placed `stride` bytes apart in memory
// (only the thing slots have a stride other than the record size).
enum class TableId { Things, Sounds, Frames, Sprites, MaxAmmo, AmmoPerItem, Weapons, Text };

struct TableSection {
    std::vector<std::uint8_t>* memory;
    std::size_t stride;
    std::size_t count;
    std::size_t recordSize;
};

// A table of `tables` with the counts and sizes of `profile`. Things exclude
// the last slot, which lives only in memory.
TableSection SectionOf(GameTables& tables, const VersionProfile& profile, TableId id);

// Bytes the table takes in a file.
inline std::size_t SectionBytes(const TableSection& section) {
    return section.count * section.recordSize;
}

// Copies the file image of a table into memory or out of it. `bytes` must hold
// SectionBytes(section) bytes; false (and nothing copied) when it does not or
// when the memory side is too small.
bool SectionFromBytes(const TableSection& section, std::span<const std::uint8_t> bytes);
bool SectionToBytes(const TableSection& section, std::span<std::uint8_t> bytes);
