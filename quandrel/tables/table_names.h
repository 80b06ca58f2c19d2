#pragma once

#include <array>

#include "tables/game_tables.h"

// Display names: data of the editor, not of the executable.

// Index = ammo type (a weapon's ammoType): 0..3 name the ammo arrays.
extern const std::array<const char*, 6> AmmoNames;
// Index = weapon record.
extern const std::array<const char*, 9> WeaponNames;
// Index = thing slot in profiles 1 and 2 (the last one is the "Clipboard").
extern const std::array<const char*, 138> ThingNames;
// Index = bit number of a thing's `bits` (bit 0 = value 1).
extern const std::array<const char*, 32> ThingBitNames;

// Row labels of the thing screen, by thing field number.
extern const std::array<const char*, ThingField::count> ThingFieldLabels;
// Row labels of the weapon screen, by weapon field number.
extern const std::array<const char*, WeaponField::count> WeaponFieldLabels;
inline constexpr const char* MaxAmmoLabel = "Init. max ammo:";
inline constexpr const char* AmmoPerItemLabel = "Ammo per item:";

// Thing fields holding frame numbers and sound numbers, in the order patch
// conversion translates them. respawnFrame is a frame field too, but profile 0
// has no such field, so conversion never sees it.
inline constexpr std::array<int, 7> ThingFrameFields = {
    ThingField::normalFrame,      ThingField::movingFrame,    ThingField::injuryFrame,
    ThingField::closeAttackFrame, ThingField::farAttackFrame, ThingField::deathFrame,
    ThingField::explodingFrame};
inline constexpr std::array<int, 5> ThingSoundFields = {
    ThingField::alertSound, ThingField::attackSound, ThingField::painSound, ThingField::deathSound,
    ThingField::actionSound};

// Name of thing slot `slot` under a profile: profile 0 numbers its things
// differently, so its slots are named through ThingMap12. nullptr when the
// slot is outside the profile.
const char* ThingSlotName(int profileIndex, int slot);
