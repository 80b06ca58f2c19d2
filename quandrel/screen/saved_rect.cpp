#include "screen/saved_rect.h"

#include <new>

#include "platform/console/console.h"

SavedRect::SavedRect(ScreenRect rect) : rect_(rect) {
    // Running out of memory is the one error here; the caller shows it.
    try {
        cells_.resize(ConRectBytes(rect.left, rect.top, rect.right, rect.bottom));
    } catch (const std::bad_alloc&) {
        return;
    }
    ConSaveRect(rect.left, rect.top, rect.right, rect.bottom, cells_);
    held_ = true;
}

SavedRect::~SavedRect() {
    if (Held()) {
        ConRestoreRect(rect_.left, rect_.top, rect_.right, rect_.bottom, cells_);
    }
}
