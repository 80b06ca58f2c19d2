#pragma once

#include <cstdint>
#include <span>
#include <string>

// The PC colour text buffer: 80 columns by 25 or 50 rows of cells, each a
// character byte (code page 437) and an attribute byte (background in the high
// nibble, foreground in the low one). Columns and rows count from 1.

constexpr int TextCols = 80;
constexpr int TextMaxRows = 50;

// Rows of the current text mode (25 or 50).
int TextRows();

// The buffer itself, laid out as on the PC: cell (c, r) is at byte
// ((r - 1) * 80 + (c - 1)) * 2, its attribute in the byte after. Direct writes
// are allowed and are shown like any other output.
std::span<uint8_t> TextBuffer();

// Writes one cell; positions outside the screen are ignored.
void TextPutCell(int col, int row, uint8_t ch, uint8_t attr);

// Changes only the attribute of a cell; positions outside the screen are ignored.
void TextSetAttr(int col, int row, uint8_t attr);

// The character and attribute of a cell; 0 outside the screen.
uint8_t TextChar(int col, int row);
uint8_t TextAttr(int col, int row);

// One row as UTF-8 text, trailing blanks removed.
std::string TextRowUtf8(int row);

// The whole screen as UTF-8 text, one line per row, trailing blanks removed.
std::string TextDumpUtf8();

// Sets the number of rows and clears every cell to a blank in light grey on
// black, as a BIOS mode switch does (rows other than 25 and 50 count as 25).
void TextReset(int rows);
