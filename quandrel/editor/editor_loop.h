#pragma once

#include "platform/dos/outcome.h"
#include "screen/editor_state.h"

// The full-screen editor: takes the 80 x 50 text screen, shows the about box
// and runs keys through the key table until the user quits.
void EditorLoop();

// Makes a screen current and repaints it in full, bringing its current
// record into view. Also used on the current screen to force a full repaint.
void SwitchScreen(ScreenId screen);

// Repaints as much of the current screen as the redraw level asks, then
// lowers the level to None.
void RepaintScreen();

// Merges a patch file into the current tables (MergePatchFile): asks for the
// file name and shows the messages. Ok when a patch was merged, Cancelled when
// the name was not given, Failed when the merge was refused; the executable is
// not written.
Outcome MergePatch();
