#pragma once

// Choosing the front end, and resetting the layer for tests.

// Shows the program in the terminal it runs in (the default front end).
void PlatformUseTerminal();

// Every module of the layer back to its state at program start: text mode
// 3 not yet taken from standard output, cursor, attribute, keyboard, frame
// buffer and palette. The front end stays selected.
void PlatformReset();
