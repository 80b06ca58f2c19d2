#pragma once

// The program entry: allocates the tables, reads the configuration, finds the
// game and either carries out the command-line options or runs the editor.
// Returns the exit code.
int RunEditor(int argCount, char** args);

// Everything a run of the editor holds, back to its state at program start,
// for tests and drivers: the console layer (PlatformReset; the front end
// stays selected), default profiles with profile and version 0, default
// settings, no executable open, patch notices printed, the editor's screens
// and the sound preview as at start-up, and every table allocated afresh.
// False when there is no memory for the tables.
[[nodiscard]] bool ResetRun();
