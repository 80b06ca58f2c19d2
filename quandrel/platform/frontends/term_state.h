#pragma once

#include "platform/frontends/layer.h"

#include <cstdio>
#include <string_view>

// Every change the program makes to the terminal's modes, and its undoing:
// on a normal exit, on a fatal signal (Ctrl-C, SIGTERM, a crash) and around
// a child process.

// Starts the terminal library on the streams (type from TERM when null) with
// the modes the editor needs: keys one at a time without echo, Ctrl-C still an
// interrupt, Ctrl-Z and Ctrl-Y keys that never suspend, Esc reported at once. False when the
// terminal cannot be used.
bool TermStateOpen(std::FILE* out, std::FILE* in, const char* type);

// Output that undoes a change made to the terminal after TermStateOpen
// (mouse reporting, images on the screen): written when the terminal is
// given back, on every way out. Text already kept is not kept twice.
void TermStateAddReset(std::string_view text);

// Gives the terminal back as it was before TermStateOpen. Safe to call twice.
void TermStateClose();

// Hands the terminal to a child process in the modes it had before, and takes it back.
void TermStateSuspend();
void TermStateResume();

// One byte of a terminal's input without waiting for a line and without echo,
// the terminal restored afterwards (or on a signal meanwhile). -1 at the end of input.
int TermStateReadByte(int fd);
