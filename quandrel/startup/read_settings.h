#pragma once

#include <string>

// Reads "quandrel.ini" in the current directory into the run's settings. Each
// line reads: key, blank, a separator word (skipped whatever it holds), blank,
// value; "#" starts a comment line. The offset keys ("thingoff" ...) change the
// offsets of the profile current when they are read, so a "doomver" line
// affects the offset lines after it. An unknown key ends the reading.
void ReadSettings();
