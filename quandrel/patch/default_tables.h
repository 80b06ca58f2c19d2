#pragma once

#include <string>
#include <vector>

#include "platform/dos/outcome.h"
#include "tables/game_tables.h"

// The tables of a never-edited executable of the running release, as its
// default patch ("normal16.qvr" and the like, in the patch directory) holds
// them: what merging, the Changes screen and "-diff" compare with.

// Fills `defaults` with the run's tables, then loads the default patch over
// them, so that what the patch does not hold (the sounds, sprites and text of
// a profile-0 patch) counts as unchanged. The load's outcome: Ok, or Failed
// with the first line of DefaultPatchMissingLines for a missing file and the
// load's message for a refused one.
Outcome LoadDefaultTables(GameTables& defaults);

// The default patch's name in the patch directory, as messages show it.
std::string DefaultPatchPath();

// Which file is missing and how it is made, a line each.
std::vector<std::string> DefaultPatchMissingLines();
