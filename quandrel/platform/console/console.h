#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The console library of the PC text screen: a cursor (1-based column and
// row), a current attribute, output at the cursor, clearing, and saving and
// restoring rectangles of cells.
//
// Until the program takes the display (the first VideoSetMode), output at the
// cursor goes to standard output as ordinary text; afterwards it goes into the
// text buffer.

enum ConCursor { ConCursorHidden, ConCursorNormal, ConCursorSolid };

// Moves the cursor; positions outside the screen are ignored.
void ConGotoXY(int col, int row);
int ConWhereX();
int ConWhereY();

// The attribute of everything written at the cursor and of cleared cells.
void ConSetAttr(uint8_t attr);
uint8_t ConAttr();

// Writes at the cursor in the current attribute and moves the cursor on. After
// column 80 output continues on the next row; below the last row the screen
// scrolls up one row. Line feed moves down, carriage return to column 1,
// backspace one column back, bell does nothing; every other byte is a glyph.
void ConPutChar(char ch);
void ConPutText(std::string_view text);
void ConPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Blanks the screen in the current attribute and puts the cursor at (1, 1).
void ConClearScreen();
// Blanks from the cursor to the end of its row; the cursor stays.
void ConClearEol();

// Bytes a saved rectangle takes: two per cell (character, attribute), row by row.
size_t ConRectBytes(int left, int top, int right, int bottom);
// Copies the cells of the rectangle into / back from a save area of
// ConRectBytes bytes. Cells outside the screen are skipped; false when the
// rectangle is empty or the area too small (then nothing is copied).
bool ConSaveRect(int left, int top, int right, int bottom, std::span<uint8_t> area);
bool ConRestoreRect(int left, int top, int right, int bottom, std::span<const uint8_t> area);

void ConSetCursor(ConCursor shape);
ConCursor ConCursorShape();

// The program's console output ("print"): standard output before the program
// takes the display; afterwards the text appears at the cursor as DOS shows it
// (each line feed starts a new row, tabs reach the next multiple of 8, cells
// keep their attributes).
void ConPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Back to the state at program start: cursor (1, 1), attribute 0x07, normal cursor.
void ConReset();
