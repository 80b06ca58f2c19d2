#pragma once

// The key help, the about and settings boxes, and the copy command.

// Shows the key help until a key is pressed; restores the screen under it.
void ShowHelp();

// Shows the about and settings boxes until a key is pressed; restores the
// screen under them.
void ShowAbout();

// Copies one record of the current screen's table over another. Returns 0
// when a record was copied, -1 when nothing was.
int CopyItem();
