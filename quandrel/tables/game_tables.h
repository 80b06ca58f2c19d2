#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Thing records are always this far apart in memory, whatever the profile:
// profile 0's 88-byte records fill the first 88 bytes of each slot.
inline constexpr int THING_STRIDE = 92;

// Elements allocated per table: the largest count over the three profiles, so
// no table is ever reallocated. Counts and sizes of the current profile (see
// version_profile.h) say how much of each is in use.
inline constexpr int ThingSlotsAllocated = 138;
inline constexpr int SoundsAllocated = 107;
inline constexpr int FramesAllocated = 966;
inline constexpr int SpritesAllocated = 138;
inline constexpr int AmmoAllocated = 4;
inline constexpr int WeaponsAllocated = 9;
inline constexpr int TextBytesAllocated = 22540;

inline constexpr int SoundRecordSize = 36;
inline constexpr int FrameRecordSize = 28;
inline constexpr int SpriteEntrySize = 4;
inline constexpr int AmmoEntrySize = 4;
inline constexpr int WeaponRecordSize = 24;

// The tables in memory, each a byte image exactly as in the executable (little
// endian, packed), except that thing slots are THING_STRIDE bytes apart.
struct GameTables {
    std::vector<std::uint8_t> things; // ThingSlotsAllocated * THING_STRIDE
    std::vector<std::uint8_t> sounds; // SoundsAllocated * SoundRecordSize
    std::vector<std::uint8_t> frames; // FramesAllocated * FrameRecordSize
    // SpritesAllocated * SpriteEntrySize: each sprite's name, as a pointer
    // into the text block
    std::vector<std::uint8_t> sprites;
    // AmmoAllocated * AmmoEntrySize: the starting maximum of each ammo type
    std::vector<std::uint8_t> maxAmmo;
    // AmmoAllocated * AmmoEntrySize: how much of each ammo type one item gives
    std::vector<std::uint8_t> ammoPerItem;
    std::vector<std::uint8_t> weapons; // WeaponsAllocated * WeaponRecordSize
    // TextBytesAllocated: the text block, the zero-terminated strings (names,
    // messages) that the other tables point into
    std::vector<std::uint8_t> text;
};

// Gives every table its allocation size, all bytes zero. Returns false when
// memory ran out (the tables are then left empty).
bool AllocateGameTables(GameTables& tables);

// True when every table has its allocation size.
bool TablesAllocated(const GameTables& tables);

// The run's one instance (module state). Empty until allocated by start-up.
GameTables& Tables();
// Releases the run's tables (program end, tests).
void FreeTables();

// --- Record fields: signed 32-bit values, numbered as below ---
// (ThingField::hitPoints and the like convert to the field number.)

struct ThingField {
    enum : int {
        idNumber,
        normalFrame,
        hitPoints,
        movingFrame,
        alertSound,
        reactionTime,
        attackSound,
        injuryFrame,
        painChance,
        painSound,
        closeAttackFrame,
        farAttackFrame,
        deathFrame,
        explodingFrame,
        deathSound,
        speed,
        width,  // 16.16 fixed point
        height, // 16.16 fixed point
        mass,
        missileDamage,
        actionSound,
        bits,
        respawnFrame, // profiles 1 and 2 only
        count
    };
};

struct FrameField {
    enum : int {
        spriteNumber,
        spriteSubNumber, // low 8 bits: sub-frame ('A' + n); bit 15: bright
        duration,
        codePointer,
        nextFrame,
        frameExtra1,
        frameExtra2,
        count
    };
};

struct SoundField {
    enum : int {
        namePointer,
        zeroOne,
        value,
        count = 9 // fields 3..8 are carried unchanged
    };
};

struct WeaponField {
    enum : int {
        ammoType, // 0..3 index the ammo arrays, 4 "Not Used", 5 "Unlimited"
        bobbing1Frame,
        bobbing2Frame,
        bobbing3Frame,
        shootingFrame,
        firingFrame,
        count
    };
};

inline constexpr int SpriteSubNumberMask = 0xFF;
inline constexpr int FrameBrightBit = 0x8000;

// Field getters return 0 and setters do nothing for an index or field outside
// the allocation; callers check against the current profile's counts.
std::int32_t ThingValue(const GameTables& tables, int slot, int field);
void SetThingValue(GameTables& tables, int slot, int field, std::int32_t value);
std::int32_t FrameValue(const GameTables& tables, int frame, int field);
void SetFrameValue(GameTables& tables, int frame, int field, std::int32_t value);
std::int32_t SoundValue(const GameTables& tables, int sound, int field);
void SetSoundValue(GameTables& tables, int sound, int field, std::int32_t value);
std::int32_t WeaponValue(const GameTables& tables, int weapon, int field);
void SetWeaponValue(GameTables& tables, int weapon, int field, std::int32_t value);
std::int32_t SpritePointer(const GameTables& tables, int sprite);
void SetSpritePointer(GameTables& tables, int sprite, std::int32_t pointer);
std::int32_t MaxAmmo(const GameTables& tables, int ammo);
void SetMaxAmmo(GameTables& tables, int ammo, std::int32_t value);
std::int32_t AmmoPerItem(const GameTables& tables, int ammo);
void SetAmmoPerItem(GameTables& tables, int ammo, std::int32_t value);

// --- Pointers into the text block and the offsets the user sees ---

// offset = pointer - textBase of the current profile (32-bit wrap-around).
std::int32_t PointerToTextOffset(std::int32_t pointer);
// pointer = offset + textBase of the current profile (32-bit wrap-around).
std::int32_t TextOffsetToPointer(std::int32_t offset);

// The zero-terminated string at a text offset. Only the low 16 bits of the
// offset index the block; the string ends at its zero or at the end of the
// current profile's text block, and an offset beyond the block gives "".
std::string TextAt(const GameTables& tables, std::int32_t offset);

// The name a stored pointer addresses (TextAt of its text offset).
std::string TextAtPointer(const GameTables& tables, std::int32_t pointer);

// Bytes a string of this length occupies in the block: its length truncated
// to a multiple of 4, plus 4 (so each string starts on a 4-byte boundary and
// has at least one zero after it).
inline int TextSlotSize(std::size_t length) {
    return static_cast<int>(length / 4 * 4 + 4);
}

// Offset of text string `index`, found by walking the block from offset 0.
// Returns -1 when the walk leaves the current block before reaching it.
int TextStringOffset(const GameTables& tables, int index);
