#pragma once

// The program entry: allocates the tables, reads the configuration, finds the
// game and either carries out the command-line options or runs the editor.
// Returns the exit code.
int RunEditor(int argCount, char** args);
