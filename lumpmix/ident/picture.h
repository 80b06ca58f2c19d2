#pragma once
// Whether an entry's data has the shape of a picture: a plausible header and
// column offsets that stay inside the entry.

#include "ident/entry_kind.h"

struct WadFile;
struct WadEntry;

// KindGraphic when the entry looks like a picture, else KindLump.
EntryKind LooksLikePicture(WadFile& wad, const WadEntry& entry);
