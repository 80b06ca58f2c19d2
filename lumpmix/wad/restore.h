#pragma once
// Undoing an in-place change of a WAD.

// Puts the file back as it was before the last merge, append or join.
void CommandRestore(const char* path);
