#pragma once

// Shows the picture of a frame (numbered as in the frame table) from the game's
// WAD and lets the user step through its chain of next frames.
// Returns -1 when nothing was shown (the text screen is untouched), 0 when a
// picture was shown and the caller must repaint the whole editor screen.
int ShowFramePicture(int frameNumber);
