#pragma once

// Plays a sound (numbered as in the sound table) from the game's WAD.
// Returns 0 when a sound lump was found and handed to the driver, -1 otherwise.
int PlayFrameSound(int soundNumber);
