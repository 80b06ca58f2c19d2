#pragma once
// Gives every entry of a WAD its EntryKind, by names, by marker ranges and,
// for patch WADs, by looking inside the data.

#include "ident/entry_kind.h"

#include <cstdint>

struct WadFile;

// For the game's main WAD: trusts names. The WAD must be open for reading
// only. Returns one kind per directory entry.
EntryKinds IdentifyIwad(WadFile& wad, const void* pnamesData, std::int32_t pnamesSize);
// For patch WADs: checks the data where a name alone could mislead. The main
// WAD's PNAMES data recognises wall patches when the PWAD has no PNAMES. The
// patch-name index is loaded and freed here, so no other user may hold it.
EntryKinds IdentifyPwad(WadFile& wad, const void* pnamesData, std::int32_t pnamesSize);

// A level in the binary formats owns its header and at most this many lumps,
// named as below: the ten of the original format, and BEHAVIOR and SCRIPTS of
// the format with scripts.
inline constexpr std::int32_t LevelLumpCount = 12;
// Whether the (normalised) name is one of the binary formats' level lump names.
bool IsLevelLumpName(const char* name);
// A level in the text format has TEXTMAP right after its header and owns
// every entry up to and including ENDMAP, whatever their names.
bool IsTextLevelStart(const char* nameAfterHeader);
bool IsTextLevelEnd(const char* name);
