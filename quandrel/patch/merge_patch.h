#pragma once

// Merges a patch file into the current tables: only the values in which it
// differs from the release's default patch are carried over. Asks for the
// file name and shows its own messages. Returns 0 when a patch was merged,
// StatusNothing otherwise; the executable is not written.
int MergePatch();
