#pragma once
// The merged directory of two WADs: entries sorted into four lists by class
// (other entries, sprites, wall patches, flats), replaced, moved or added by
// the rules below, and written out with the section markers the game expects.

#include "ident/entry_kind.h"
#include "wad/wad_file.h"

#include <cstdint>

// Bit of a merged entry's start telling that its data lies in the WAD the
// caller marked (the one whose data must be moved).
inline constexpr std::uint32_t ForeignMark = 0x80000000u;

inline bool IsForeign(const WadEntry& entry) {
    return (static_cast<std::uint32_t>(entry.start) & ForeignMark) != 0;
}
// The entry's offset in its own WAD, without the mark.
inline std::int32_t UnmarkedStart(const WadEntry& entry) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(entry.start) & ~ForeignMark);
}

// A merge whose directory would hold more entries than this stops with FatalError.
inline constexpr std::int32_t MergedDirLimit = 4096;

enum AddMode : int {
    AddAppend = 1,        // appended, the name is not looked for
    AddReplaceOrWarn = 2, // replaced in place; warned about, then appended, when new
    AddMoveToEnd = 3,     // every listed entry of that name removed, then appended
    AddSpriteWarn = 4,    // replaced in place; else takes over frame slots, warned when none
    AddSpriteQuiet = 5,   // as AddSpriteWarn without the warning
    AddReplaceOnly = 6,   // replaced in place; nothing added when new
};

struct EntryList {
    std::int32_t count = 0;
    std::int32_t capacity = 1;
    WadEntry* entries = nullptr; // capacity slots, MemAlloc
};

// Builds the merged directory of `first` (the base) and `second` (new or
// replacing entries). Both kind arrays are released here. `firstMark` is OR-ed
// into the start of every entry of first.dir, `secondMark` into second.dir;
// these marks stay. Returns a MemAlloc block of `count` entries.
WadEntry* MergeEntryLists(std::int32_t& count, int firstSelectedOnly, int firstIsIwad,
                          SelectMask mask, WadFile& first, EntryKind* firstKinds,
                          std::uint32_t firstMark, WadFile& second, EntryKind* secondKinds,
                          std::uint32_t secondMark);

// The steps of MergeEntryLists, on the four lists of this module.
void ListsReset();
void ListsCount(const EntryKind* kinds, std::int32_t n);
void ListsAllocate();
void ListsRelease();
void ListsPutLevel(EntryKind kind, const WadEntry* block, std::int32_t length);
int ListsAdd(EntryKind kind, const WadEntry& entry, AddMode mode);
int SpriteFramesOverride(const char* name, char frame, char rotation);
int FramePairMatches(const char* pair, char frame, char rotation, int rotated);
std::int32_t ListsWrite(WadEntry* directory, std::int32_t capacity, int withP2, int withF2);
std::int32_t DirPut(WadEntry* directory, std::int32_t capacity, std::int32_t index,
                    const WadEntry& entry);
