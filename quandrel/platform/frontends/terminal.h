#pragma once

#include "platform/frontends/layer.h"

#include <cstdio>

#include "platform/console/frontend.h"

// The front end that shows the program in the terminal it runs in.
const FrontEnd& TerminalFrontEnd();

// Makes the terminal front end use these streams and terminal type instead of
// standard output, standard input and TERM (for drivers and benchmarks).
// Must be called before the display is taken.
void TerminalUseStreams(std::FILE* out, std::FILE* in, const char* type);

// The text-screen cell that the terminal's cell (termCol, termRow), both from
// 1, shows through the window onto the screen; false when it shows none (a
// scroll bar, beyond the window, the picture, the too-small notice).
bool TerminalScreenCell(int termCol, int termRow, int* col, int* row);

// Forgets what the terminal shows, so that the next present sends every cell
// (after its contents were lost, or to measure a full repaint).
void TerminalRepaintAll();
