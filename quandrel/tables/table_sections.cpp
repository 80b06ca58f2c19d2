/*
 * Describes each table as count records of recordSize bytes placed stride bytes apart in a
 * GameTables vector, with counts and sizes taken from a profile, and copies between that layout
 * and the packed file image. SectionOf builds the description; SectionFromBytes and SectionToBytes
 * first check it with Fits, so a span of the wrong length or a vector too short copies nothing.
 */
#include "tables/table_sections.h"

#include <algorithm>

namespace {

std::size_t Count(int value) {
    // A negative profile value counts as 0: thingSlots of 0 gives 0 thing records, not a wrapped
    // huge count.
    return value > 0 ? static_cast<std::size_t>(value) : 0;
}

bool Fits(const TableSection& section, std::size_t bytes) {
    if (bytes != SectionBytes(section)) {
        return false;
    }
    if (section.count == 0) {
        return true;
    }
    // Where the last record ends in memory: profile 1 things, 137 records, end at 136*92+92 =
    // 12604; profile 0, 103 records of 88 bytes, end at 102*92+88 = 9472.
    const std::size_t lastEnd = (section.count - 1) * section.stride + section.recordSize;
    // recordSize not above stride keeps records from overlapping in memory.
    return section.recordSize <= section.stride && lastEnd <= section.memory->size();
}

} // namespace

TableSection SectionOf(GameTables& tables, const VersionProfile& profile, TableId id) {
    const auto packed = [](std::vector<std::uint8_t>& memory, int count, int size) {
        return TableSection{&memory, Count(size), Count(count), Count(size)};
    };
    switch (id) {
    case TableId::Things:
        // The stride stays THING_STRIDE even for 88-byte records, and thingSlots - 1 leaves out
        // the last slot.
        return TableSection{&tables.things, THING_STRIDE, Count(profile.thingSlots - 1),
                            Count(profile.thingSize)};
    case TableId::Sounds:
        return packed(tables.sounds, profile.soundCount, profile.soundSize);
    case TableId::Frames:
        return packed(tables.frames, profile.frameCount, profile.frameSize);
    case TableId::Sprites:
        return packed(tables.sprites, profile.spriteCount, profile.spriteSize);
    case TableId::MaxAmmo:
        return packed(tables.maxAmmo, profile.ammoCount, profile.ammoSize);
    case TableId::AmmoPerItem:
        return packed(tables.ammoPerItem, profile.ammoCount, profile.ammoSize);
    case TableId::Weapons:
        return packed(tables.weapons, profile.weaponCount, profile.weaponSize);
    case TableId::Text:
        // The text block is one record of textSize bytes.
        return packed(tables.text, 1, profile.textSize);
    }
    // Reached only for a value outside the enum; the empty section fits zero bytes and copies
    // nothing.
    return TableSection{&tables.text, 0, 0, 0};
}

bool SectionFromBytes(const TableSection& section, std::span<const std::uint8_t> bytes) {
    if (!Fits(section, bytes.size())) {
        return false;
    }
    for (std::size_t r = 0; r < section.count; ++r) {
        const auto record = bytes.subspan(r * section.recordSize, section.recordSize);
        // Record r lands at r*stride, so the bytes between recordSize and stride in each slot keep
        // their value.
        std::copy(record.begin(), record.end(),
                  section.memory->begin() + static_cast<std::ptrdiff_t>(r * section.stride));
    }
    return true;
}

bool SectionToBytes(const TableSection& section, std::span<std::uint8_t> bytes) {
    if (!Fits(section, bytes.size())) {
        return false;
    }
    for (std::size_t r = 0; r < section.count; ++r) {
        const auto from = section.memory->begin() + static_cast<std::ptrdiff_t>(r * section.stride);
        std::copy(from, from + static_cast<std::ptrdiff_t>(section.recordSize),
                  bytes.begin() + static_cast<std::ptrdiff_t>(r * section.recordSize));
    }
    return true;
}
