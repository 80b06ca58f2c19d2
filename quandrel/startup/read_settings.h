#pragma once

#include <cstdio>
#include <string>

// Reads "quandrel.ini" in the current directory into the run's settings. Each
// line reads: key, blank, a separator word (skipped whatever it holds), blank,
// value; "#" starts a comment line. The offset keys ("thingoff" ...) change the
// offsets of the profile current when they are read, so a "doomver" line
// affects the offset lines after it. A number must be whole and within its
// key's range. An unknown key, a line without a value (or with blanks only) or
// a value out of place is reported and ends the reading: the values read
// before it stay, and false tells the program not to go on with a setting it
// could not read. A missing file is reported and leaves the defaults (true).
bool ReadSettings();

// The same from an open stream, to its end (the stream stays open).
bool ReadSettingsFrom(std::FILE* file);
