#pragma once

#include <optional>

#include "editor/table_fields.h"

// F9, the Changes screen: every value that differs from the game's own
// values (the release's default patch), one line each in a box over the
// screen: the record, the field, the game's value and the current one, and
// whether the executable holds the change already. The cursor keys move,
// Enter gives the value to go to, Esc closes the box. Without the default
// patch the box says which file is needed and how it is made.
std::optional<FieldRef> ShowChanges();
