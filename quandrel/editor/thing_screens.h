#pragma once

#include <cstdint>

// The thing editor (one thing in five panels), the thing list, and the name
// picker of the `g` command.

// Draws the panels named in `mask` (ThingPanel bits), every panel at Page and
// Full; at Full with their boxes and labels.
void DrawThingEditor(int16_t mask);

// The thing editor's row (1..55) whose label or value stands on the cell at
// (column, row) of the screen; 0 for any other cell.
int ThingEditorRowAt(int column, int row);

// Draws the thing list at the current redraw level.
void DrawThingList();

// Shows the sorted names of all thing slots and lets the user pick one.
// Returns the index of the first thing of that name, or -1 when cancelled.
int SelectThingByName();
