#pragma once

// Resetting the console layer for tests and drivers.

// Every module of the layer back to its state at program start: text mode
// 3 not yet taken from standard output, cursor, attribute, keyboard, frame
// buffer and palette. The front end stays selected.
void PlatformReset();
