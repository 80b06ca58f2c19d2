#pragma once

#include <string>

#include "platform/dos/outcome.h"
#include "tables/game_tables.h"

// Merges a patch file into the current tables: only the values in which it
// differs from the release's default patch are carried over. The executable is
// not written; asking for the file name and showing the messages is the
// caller's.

// The two copies a merge works on: the current tables with the release's
// default patch loaded over them, and the same with the merged patch on top.
struct PatchMerge {
    GameTables defaults;
    GameTables merged;
};

// Prepares `merge` by loading the release's default patch: Ok, or Failed with
// why not ("Out of memory!", the missing default patch, or the patch load's
// message). The run's tables are not changed.
Outcome MergeLoadDefaults(PatchMerge& merge);

// Loads the patch file `name` over the defaults and carries what it changes
// into the run's tables: Ok with "File successfully merged.", or Failed with
// the load's message, the tables then as they were.
Outcome MergePatchFile(PatchMerge& merge, const std::string& name);
