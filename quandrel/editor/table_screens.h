#pragma once

// The weapon screen and the frame, sound and sprite lists. Each draws itself
// at the editor's current redraw level.
void DrawWeaponScreen();

// The weapon editor's row (1..8) whose label or value stands on the cell at
// (column, row) of the screen; 0 for any other cell.
int WeaponEditorRowAt(int column, int row);
void DrawFrameList();
void DrawSoundList();
void DrawSpriteList();
