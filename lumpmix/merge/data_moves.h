#pragma once
// Moving entry data into a WAD that is being changed in place. Entries whose
// start carries ForeignMark have their data in the source WAD; after the move
// they point at the copy in the target.

#include "wad/wad_file.h"

#include <cstdint>

// Copies the data of every marked entry of target.dir from `source`, each
// piece on a multiple of 4, and points the entry at its copy.
void CopyMarkedEntries(WadFile& target, WadFile& source);

// Appends the whole image of `source` (header, data and its own directory)
// to `target` on a multiple of 4 and points every marked entry of target.dir
// into it. Returns the image's offset in the target; its size goes to `size`.
std::int32_t AppendWholeWad(WadFile& target, WadFile& source, std::int32_t& size);
