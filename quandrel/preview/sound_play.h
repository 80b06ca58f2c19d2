#pragma once
// Playing a sound lump of the game's WAD through the Sound Blaster driver.

#include "preview/wad_lookup.h"
#include "sound/sb_driver.h"

#include <cstdio>
#include <string>
#include <string_view>

// Starts the driver on the first request (later requests reopen it), reads
// the lump and plays it at the lump's own rate. 0, or -1 when memory for the
// samples cannot be had. Without a card nothing is played and 0 returned.
int PlaySoundLump(const WadEntry& entry, std::FILE* wad, SbSettings& settings);

// Plays the sound whose name (from the sound table) is given, from the WAD
// file `wadPath`. Returns 0 when a lump was found and handed to the driver,
// -1 otherwise. `message` holds what the editor must show in its error
// colour: why nothing was played, or what the driver said; or nothing.
int PlaySoundNamed(std::string_view name, const std::string& wadPath, SbSettings& settings,
                   std::string& message);

// Back to program start: the first request sets the driver up again.
void SoundPlayReset();
