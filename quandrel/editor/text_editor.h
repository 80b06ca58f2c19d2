#pragma once

// The text screen: the strings of the executable's text block, one per row.

// Draws the string list at the editor's current redraw level.
void DrawTextList();

// Shows the current string (viewOnly true, until a key is pressed; returns 0)
// or lets the user type a replacement that keeps the string's slot (returns 0
// when one was stored, -1 otherwise).
int EditString(bool viewOnly);
