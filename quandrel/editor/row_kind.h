#pragma once

// What a row of a one-record editor or a column of a list holds. Enter, Space
// and j act on the current row or column by its kind.
enum class RowKind {
    Number,      // a number typed in
    BitsNumber,  // a thing's bits typed as one number; the check boxes show them too
    Bit,         // one of a thing's bits: Enter flips it
    SoundRef,    // a sound number: Space plays the sound, j goes to it
    FrameRef,    // a frame number: Space shows the frame's picture, j goes to it
    SpriteRef,   // a frame's sprite number or sub-number: j goes to the sprite
    BrightMark,  // a frame's bright mark: Enter flips it
    MaxAmmo,     // a weapon's entry of the maximum-ammo array, editable while its
                 // ammo type indexes the ammo arrays
    AmmoPerItem, // a weapon's entry of the ammo-per-item array, the same
    TextOffset,  // a pointer into the text block, shown and typed as an offset in it
};

// Columns first..last of one screen line.
struct Cells {
    int first = 0;
    int last = -1;
};
