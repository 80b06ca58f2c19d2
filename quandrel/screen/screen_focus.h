#pragma once

#include <initializer_list>

#include "platform/console/viewport.h"

// What the editor is busy with on the screen, told to the platform layer: a
// terminal smaller than the 80 x 50 screen shows a window that follows it.

// The cells a box covers with its shadow.
ScreenRect WithShadow(ScreenRect box);

// A screen tells what it is busy with, most important first (the current
// field's cells, its row, its panel).
void FocusOnScreen(std::initializer_list<ScreenRect> rects);

// While alive, an open box comes before whatever was in focus when it opened:
// its rectangles, most important first (where input happens, what must be
// read, the whole box); the focus before comes back when it closes.
class BoxFocus {
  public:
    explicit BoxFocus(std::initializer_list<ScreenRect> rects);
    ~BoxFocus();
    BoxFocus(const BoxFocus&) = delete;
    BoxFocus& operator=(const BoxFocus&) = delete;

    // Moves the most important rectangle (the name picker's selected name).
    void MoveFirst(ScreenRect rect);

  private:
    ViewportFocus before_;
    ViewportFocus focus_;
};
