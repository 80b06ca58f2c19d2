#pragma once
// The directory listing: every entry of a WAD with its size and kind.

#include "ident/entry_kind.h"

// Lists the PWAD, or the main WAD when `pwadPath` is null, showing only the
// entries of the classes selected by `mask`.
void ListWadDirectory(const char* mainWadPath, const char* pwadPath, SelectMask mask);
