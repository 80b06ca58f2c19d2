#pragma once
// The four commands that combine a PWAD with the game's main WAD.

#include "ident/entry_kind.h"

// Merges the PWAD into the main WAD, in place.
void CommandMerge(const char* mainWadPath, const char* pwadPath, SelectMask mask);
// Appends the main WAD's selected sprites and flats to the PWAD, in place.
void CommandAppend(const char* mainWadPath, const char* pwadPath, SelectMask mask);
// Merges the other PWAD into the incomplete PWAD, in place.
void CommandJoin(const char* mainWadPath, const char* incompletePath, const char* otherPath,
                 SelectMask mask);
// Writes a new PWAD with the main WAD's selected sprites and flats and the PWAD's entries.
void CommandAdd(const char* outputPath, const char* mainWadPath, const char* pwadPath,
                SelectMask mask);
