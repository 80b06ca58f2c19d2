#pragma once

// The weapon screen and the frame, sound and sprite lists. Each draws itself
// at the editor's current redraw level.
void DrawWeaponScreen();
void DrawFrameList();
void DrawSoundList();
void DrawSpriteList();
