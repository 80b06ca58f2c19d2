#pragma once
// Undoing an in-place change of a WAD.

// Puts the file back as it was before the last merge, append or join: its
// header, length and modification time; re-creates in the current directory
// the WAD that had been merged into it. A record that does not fit the file,
// or a stored WAD that cannot be written out, stops it before anything changes.
void CommandRestore(const char* path);
