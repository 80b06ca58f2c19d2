/*
 * Keeps the run's single set of in-memory table images and reads and writes signed 32-bit
 * little-endian fields in them by record index and field number. AllocateGameTables sizes every
 * table from the Allocations list, and TablesAllocated checks against the same list, so a new
 * table must be added there to be sized and checked. Every field accessor goes through FieldAt,
 * which turns an index or field outside the allocation into a read of 0 or an ignored write. The
 * text helpers convert between stored pointers and block offsets with the current profile's
 * textBase, and walk the text block in slots of TextSlotSize bytes.
 */
#include "tables/game_tables.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>

#include "tables/le_bytes.h"
#include "tables/version_profile.h"

namespace {

// The instance Tables() returns; its vectors stay empty until AllocateGameTables is called on it.
GameTables runTables;

// A pointer to member lets one loop size or check every vector of any GameTables.
struct Allocation {
    std::vector<std::uint8_t> GameTables::*table;
    std::size_t bytes;
};

// Sizes use the allocated maxima, not the current profile's counts, so a profile change never
// resizes a table; things use THING_STRIDE rather than a file record size.
constexpr std::array<Allocation, 8> Allocations = {{
    {&GameTables::things, std::size_t{ThingSlotsAllocated} * THING_STRIDE},
    {&GameTables::sounds, std::size_t{SoundsAllocated} * SoundRecordSize},
    {&GameTables::frames, std::size_t{FramesAllocated} * FrameRecordSize},
    {&GameTables::sprites, std::size_t{SpritesAllocated} * SpriteEntrySize},
    {&GameTables::maxAmmo, std::size_t{AmmoAllocated} * AmmoEntrySize},
    {&GameTables::ammoPerItem, std::size_t{AmmoAllocated} * AmmoEntrySize},
    {&GameTables::weapons, std::size_t{WeaponsAllocated} * WeaponRecordSize},
    {&GameTables::text, std::size_t{TextBytesAllocated}},
}};

// Field `field` of record `index` in a table of records `stride` bytes apart;
// SIZE_MAX when it lies outside the table.
std::size_t FieldAt(std::size_t tableSize, int stride, int fieldCount, int index, int field) {
    // The index has no upper check here; only the table size below bounds it.
    if (index < 0 || field < 0 || field >= fieldCount) {
        return SIZE_MAX;
    }
    const std::size_t at = static_cast<std::size_t>(index) * static_cast<std::size_t>(stride) +
                           static_cast<std::size_t>(field) * 4;
    // The whole 4-byte field must fit: for things, slot 137 field 22 starts at 137*92+22*4 =
    // 12692, and 12696 <= 138*92 = 12696, so it is the last field that fits.
    return at + 4 <= tableSize ? at : SIZE_MAX;
}

std::int32_t GetField(const std::vector<std::uint8_t>& table, int stride, int fieldCount, int index,
                      int field) {
    const std::size_t at = FieldAt(table.size(), stride, fieldCount, index, field);
    // A field outside the table reads as 0, which a caller cannot tell from a stored zero.
    return at == SIZE_MAX ? 0 : ReadLe32(table, at);
}

void PutField(std::vector<std::uint8_t>& table, int stride, int fieldCount, int index, int field,
              std::int32_t value) {
    const std::size_t at = FieldAt(table.size(), stride, fieldCount, index, field);
    // A write outside the table is dropped without any report.
    if (at != SIZE_MAX) {
        WriteLe32(table, at, value);
    }
}

} // namespace

bool AllocateGameTables(GameTables& tables) {
    // Running out of memory is the one error here; it stays inside this function.
    try {
        // assign both sizes and zeroes, so calling this on allocated tables also clears their
        // contents.
        for (const Allocation& allocation : Allocations) {
            (tables.*allocation.table).assign(allocation.bytes, 0);
        }
    } catch (const std::bad_alloc&) {
        // Resetting releases the vectors already sized, so a partial allocation never remains and
        // TablesAllocated reports false.
        tables = GameTables{};
        return false;
    }
    return true;
}

bool TablesAllocated(const GameTables& tables) {
    return std::all_of(Allocations.begin(), Allocations.end(), [&](const Allocation& allocation) {
        // Exact size is required, so a table of any other length fails the check.
        return (tables.*allocation.table).size() == allocation.bytes;
    });
}

GameTables& Tables() {
    return runTables;
}

void FreeTables() {
    runTables = GameTables{};
}

std::int32_t ThingValue(const GameTables& tables, int slot, int field) {
    // ThingField::count includes respawnFrame, so field 22 is accepted under profile 0 too, where
    // it holds the slot's last 4 bytes beyond the 88-byte record.
    return GetField(tables.things, THING_STRIDE, ThingField::count, slot, field);
}

void SetThingValue(GameTables& tables, int slot, int field, std::int32_t value) {
    PutField(tables.things, THING_STRIDE, ThingField::count, slot, field, value);
}

std::int32_t FrameValue(const GameTables& tables, int frame, int field) {
    return GetField(tables.frames, FrameRecordSize, FrameField::count, frame, field);
}

void SetFrameValue(GameTables& tables, int frame, int field, std::int32_t value) {
    PutField(tables.frames, FrameRecordSize, FrameField::count, frame, field, value);
}

std::int32_t SoundValue(const GameTables& tables, int sound, int field) {
    return GetField(tables.sounds, SoundRecordSize, SoundField::count, sound, field);
}

void SetSoundValue(GameTables& tables, int sound, int field, std::int32_t value) {
    PutField(tables.sounds, SoundRecordSize, SoundField::count, sound, field, value);
}

std::int32_t WeaponValue(const GameTables& tables, int weapon, int field) {
    return GetField(tables.weapons, WeaponRecordSize, WeaponField::count, weapon, field);
}

void SetWeaponValue(GameTables& tables, int weapon, int field, std::int32_t value) {
    PutField(tables.weapons, WeaponRecordSize, WeaponField::count, weapon, field, value);
}

std::int32_t SpritePointer(const GameTables& tables, int sprite) {
    // Sprite and ammo tables are plain arrays of single values, addressed as records with one
    // field, field 0.
    return GetField(tables.sprites, SpriteEntrySize, 1, sprite, 0);
}

void SetSpritePointer(GameTables& tables, int sprite, std::int32_t pointer) {
    PutField(tables.sprites, SpriteEntrySize, 1, sprite, 0, pointer);
}

std::int32_t MaxAmmo(const GameTables& tables, int ammo) {
    return GetField(tables.maxAmmo, AmmoEntrySize, 1, ammo, 0);
}

void SetMaxAmmo(GameTables& tables, int ammo, std::int32_t value) {
    PutField(tables.maxAmmo, AmmoEntrySize, 1, ammo, 0, value);
}

std::int32_t AmmoPerItem(const GameTables& tables, int ammo) {
    return GetField(tables.ammoPerItem, AmmoEntrySize, 1, ammo, 0);
}

void SetAmmoPerItem(GameTables& tables, int ammo, std::int32_t value) {
    PutField(tables.ammoPerItem, AmmoEntrySize, 1, ammo, 0, value);
}

std::int32_t PointerToTextOffset(std::int32_t pointer) {
    // Unsigned arithmetic makes the subtraction wrap instead of overflowing: with textBase 129044,
    // pointer 129100 gives offset 56; under profile 0, whose textBase is 0, offset equals pointer.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(pointer) -
                                     static_cast<std::uint32_t>(CurrentProfile().textBase));
}

std::int32_t TextOffsetToPointer(std::int32_t offset) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(offset) +
                                     static_cast<std::uint32_t>(CurrentProfile().textBase));
}

std::string TextAt(const GameTables& tables, std::int32_t offset) {
    // The smaller of allocation and profile size, so profile 0's 15664-byte block never reads the
    // rest of the 22540-byte allocation.
    const std::size_t blockEnd =
        std::min(tables.text.size(), static_cast<std::size_t>(CurrentProfile().textSize));
    // Offset 0x10005 starts at 5; offset -1 becomes 65535, beyond the block, and gives "".
    const std::size_t start = static_cast<std::uint32_t>(offset) & 0xFFFFu;
    std::string result;
    // A string with no zero before the block end is returned cut at the end.
    for (std::size_t at = start; at < blockEnd && tables.text[at] != 0; ++at) {
        result.push_back(static_cast<char>(tables.text[at]));
    }
    return result;
}

std::string TextAtPointer(const GameTables& tables, std::int32_t pointer) {
    return TextAt(tables, PointerToTextOffset(pointer));
}

int TextStringOffset(const GameTables& tables, int index) {
    const int blockEnd = std::min(static_cast<int>(tables.text.size()), CurrentProfile().textSize);
    int offset = 0;
    // Each step skips the slot of the string found there: a 5- or 4-character string takes 8
    // bytes, an empty one 4.
    for (int i = 0; i < index && offset < blockEnd; ++i) {
        offset += TextSlotSize(TextAt(tables, offset).size());
    }
    // A negative index gives -1; so does index 0 when the block is empty.
    return index >= 0 && offset < blockEnd ? offset : -1;
}
