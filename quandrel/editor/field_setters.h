#pragma once

#include <array>
#include <cstdint>

#include "editor/thing_rows.h"
#include "tables/game_tables.h"

// The conversions between stored and shown values, and the setters that store
// a typed value into the current field of the current screen's record.

// Bit 10 ("Travels over Cliffs") makes a thing's speed 16.16 fixed point,
// except on the player (thing index 0).
inline constexpr std::int32_t ThingFixedSpeedBit = 1 << 10;

// Whether a thing field is stored as 16.16 fixed point: width and height
// always, speed by the rule above.
bool ThingFieldIsFixedPoint(int thing, int field);

// The value a screen shows for a thing field: fixed-point fields shifted
// right by 16 bits, keeping the sign.
std::int32_t ThingShownValue(int thing, int field);

// The speed column of the thing list: the upper 16 bits of a fixed-point
// speed, the lower 16 bits otherwise, as a signed 16-bit number.
std::int16_t ThingListSpeed(int thing);

// Whether a weapon's ammo array rows may be edited: its ammo type must index
// the ammo arrays.
bool WeaponHasAmmoArrays(int weapon);

// The setters work on the current record and field of their screen.
void SetThingField(std::int32_t value);
void SetWeaponField(std::int32_t value);
void SetFrameField(std::int32_t value);
void SetSoundField(std::int32_t value);

// Enter on thing editor row 24 + n flips bit n of the current thing.
void ToggleThingBit(int bit);
// Enter on the frame editor's bright column flips bit 15 of the sub-number.
void ToggleFrameBright();
// Enter on the sprite editor: the current sprite's pointer becomes offset + textBase.
void SetSpriteOffset(std::int32_t offset);
