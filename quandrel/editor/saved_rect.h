#pragma once

#include <cstdint>
#include <vector>

// A rectangle of the text screen kept while a box covers it, so that closing
// the box puts back what was there without a repaint.
struct SavedRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    std::vector<uint8_t> cells; // character, attribute; row by row
};

// Saves the rectangle (corners included). Returns false, saving nothing,
// when no memory could be had for it.
bool SaveRect(SavedRect& saved, int left, int top, int right, int bottom);

// Puts the saved cells back; does nothing for a rectangle never saved.
void RestoreRect(const SavedRect& saved);

// Waits for one key; of an extended key the second code is read as well, so
// that it is not taken for the next key.
void WaitForKey();
