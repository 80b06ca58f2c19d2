#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The drawing primitives every screen of the editor is built from: the
// 80 x 50 colour text screen (1-based column and row, PC attribute bytes) and
// the 320 x 200 graphics screen of the picture preview.

inline constexpr int ScreenColumns = 80;
inline constexpr int ScreenRows = 50;

// Attributes of the editor.
inline constexpr uint8_t BackgroundAttr = 0x71; // with BackgroundChar
inline constexpr uint8_t BackgroundChar = 0xB0; // light shade
inline constexpr uint8_t PanelAttr = 0x1F;      // boxes, labels and values
inline constexpr uint8_t CurrentFieldAttr = 0x1D;
inline constexpr uint8_t ChangedValueAttr = 0x1E; // yellow: differs from the game's own value
inline constexpr uint8_t ErrorNameAttr = 0x1C;    // a name that reads "ERROR"
inline constexpr uint8_t NoneNameAttr = 0x17;     // a name that reads "none"
inline constexpr uint8_t PromptAttr = 0x2F;       // prompts, input boxes, the name picker
inline constexpr uint8_t PickedAttr = 0x2D;       // the selected name in the picker

// Border styles of DrawBox; any other value counts as DoubleBorder.
inline constexpr int DoubleBorder = 0;
inline constexpr int SingleBorder = 1;
inline constexpr int SolidBorder = 2;
inline constexpr int DoubleSingleBorder = 3; // double horizontal, single vertical
inline constexpr int SingleDoubleBorder = 4; // single horizontal, double vertical

// Writes the character and attribute into every cell of the screen.
void FillScreen(uint8_t attr, uint8_t ch);

// Blanks the inside of the box with corners (left, top) and (right, bottom).
void FillBox(uint8_t attr, int left, int top, int right, int bottom);

// A framed, filled box with a shadow on its right and lower sides: the
// shadow cells keep their character and get a black background.
void DrawBox(int style, uint8_t attr, int left, int top, int right, int bottom);

// Writes text at (column, row) in the console's current attribute.
void PutText(int column, int row, std::string_view text);

// Writes a value into the `room` cells from (column, row) in the current
// attribute: cut to them when longer (its last cell then shows "»"), and
// followed by blanks in the panels' colour to the end of the room, so that
// nothing of a longer value written there before stays. The cursor is left
// after the text, as PutText leaves it.
void PutValue(int column, int row, std::string_view text, int room);

// Formats a signed 32-bit table value with one printf conversion ("%-11ld",
// "%8lX", "%4d", ...): decimal conversions show it signed, hexadecimal ones
// as its 32-bit pattern, whatever the length modifiers say.
std::string FormatValue(const char* format, int32_t value);

// The current attribute for field n: highlighted when it is the current
// screen's current field.
void FieldAttr(int n);
// The same for a value that may differ from the game's own: yellow when it
// does, unless it is the current field.
void FieldAttr(int n, bool changed);

// The current attribute for a name: light red for "ERROR", light grey for
// "none", else white.
void NameAttr(std::string_view name);

// Sets every pixel of the graphics screen to colour 0.
void ClearVga();

// Sets pixel (x, y); coordinates outside 320 x 200 are ignored.
void PutPixel(int x, int y, uint8_t colour);
