#pragma once
// Undoing an in-place change of a WAD.

// Puts the file back as it was before the last merge, append or join: its
// header, length and modification time; re-creates in the current directory
// the WAD that had been merged into it.
void CommandRestore(const char* path);
