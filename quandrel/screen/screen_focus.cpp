/*
 * Builds viewport focus lists of screen rectangles, capped at ViewportFocus::Capacity with extra
 * rectangles dropped. BoxFocus sets one for an open box, and its destructor puts back the focus
 * that was set before.
 */
#include "screen/screen_focus.h"

ScreenRect WithShadow(ScreenRect box) {
    return {box.left, box.top, box.right + 1, box.bottom + 1};
}

namespace {

void Append(ViewportFocus& focus, ScreenRect rect) {
    if (focus.count < ViewportFocus::Capacity) {
        focus.rects[static_cast<size_t>(focus.count++)] = rect;
    }
}

} // namespace

void FocusOnScreen(std::initializer_list<ScreenRect> rects) {
    ViewportFocus focus;
    for (const ScreenRect& rect : rects) {
        Append(focus, rect);
    }
    ViewportSetFocus(focus);
}

BoxFocus::BoxFocus(std::initializer_list<ScreenRect> rects) {
    for (const ScreenRect& rect : rects) {
        Append(focus_, rect);
    }
    // What lay in focus under the box stays in view where there is room for it.
    before_ = ViewportSetFocus(focus_);
    // The box's own rectangles come first, so when capacity runs out, those taken over from the
    // earlier focus are dropped.
    for (int i = 0; i < before_.count; ++i) {
        Append(focus_, before_.rects[static_cast<size_t>(i)]);
    }
    ViewportSetFocus(focus_);
}

BoxFocus::~BoxFocus() {
    ViewportSetFocus(before_);
}

void BoxFocus::MoveFirst(ScreenRect rect) {
    focus_.rects[0] = rect;
    ViewportSetFocus(focus_);
}
