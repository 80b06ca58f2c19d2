/*
 * Keeps screen rectangles while boxes cover them. SaveRect copies the cells and RestoreRect puts
 * them back. An empty cells vector, left by a failed save, makes restoring do nothing.
 */
#include "editor/saved_rect.h"

#include <new>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"

bool SaveRect(SavedRect& saved, int left, int top, int right, int bottom) {
    saved = SavedRect{left, top, right, bottom, {}};
    // Running out of memory is the one error here; the caller shows it.
    try {
        saved.cells.resize(ConRectBytes(left, top, right, bottom));
    } catch (const std::bad_alloc&) {
        saved.cells.clear();
        return false;
    }
    ConSaveRect(left, top, right, bottom, saved.cells);
    return true;
}

void RestoreRect(const SavedRect& saved) {
    if (!saved.cells.empty()) {
        ConRestoreRect(saved.left, saved.top, saved.right, saved.bottom, saved.cells);
    }
}

void WaitForKey() {
    // A zero from KeyRead marks an extended key whose code follows.
    if (KeyRead() == 0) {
        KeyRead();
    }
}
