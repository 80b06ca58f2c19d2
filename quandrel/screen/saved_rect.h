#pragma once

#include <cstdint>
#include <vector>

#include "platform/console/viewport.h"

// A rectangle of the text screen kept while a box covers it (corners
// included): saved when made, put back when it goes, so that closing the box
// shows what was there without a repaint.
class SavedRect {
  public:
    explicit SavedRect(ScreenRect rect);
    ~SavedRect();
    SavedRect(const SavedRect&) = delete;
    SavedRect& operator=(const SavedRect&) = delete;

    // False when no memory could be had for the cells; nothing is put back
    // then, and the caller says so.
    bool Held() const { return held_; }

  private:
    ScreenRect rect_;
    std::vector<uint8_t> cells_; // character, attribute; row by row
    bool held_ = false;
};
