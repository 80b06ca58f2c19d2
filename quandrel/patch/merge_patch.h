#pragma once

#include <string>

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

// Prepares `merge` by loading the release's default patch. Returns StatusOk,
// or StatusError with `message` saying why ("Out of memory!" or the patch
// load's message). The run's tables are not changed.
int MergeLoadDefaults(PatchMerge& merge, std::string& message);

// Loads the patch file `name` over the defaults and carries what it changes
// into the run's tables. Replaces `name` by the status message ("File
// successfully merged." or the load's); returns StatusOk or StatusError, which
// leaves the tables as they were.
int MergePatchFile(PatchMerge& merge, std::string& name);
