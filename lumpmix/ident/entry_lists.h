#pragma once
// The merged directory of two WADs: entries sorted into four lists by class
// (other entries, sprites, wall patches, flats), replaced, moved or added by
// the rules below, and written out with the section markers the game expects.

#include "ident/entry_kind.h"
#include "ident/name_index.h"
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

// A merge whose directory would hold more entries than this stops with
// FatalError: every WAD written must be one the reader takes.
inline constexpr std::int32_t MergedDirLimit = WadMaxEntries;

enum AddMode : int {
    AddAppend = 1,          // appended, the name is not looked for
    AddReplaceOrWarn = 2,   // replaced in place; warned about, then appended, when new
    AddMoveToEnd = 3,       // every listed entry of that name removed, then appended
    AddSpriteWarn = 4,      // replaced in place; else takes over frame slots, warned when none
    AddSpriteQuiet = 5,     // as AddSpriteWarn without the warning
    AddReplaceOnly = 6,     // replaced in place; nothing added when new
    AddReplaceOrAppend = 7, // replaced in place; appended when new
};

struct EntryList {
    std::int32_t count = 0;
    std::int32_t capacity = 1;
    WadEntry* entries = nullptr; // capacity slots, from ListsAllocate until ListsRelease
    NameIndex names;             // where each name stands among the entries
};

// How much of the first WAD the merged directory keeps.
enum class FirstWad : int {
    Whole = 0,        // every entry
    SelectedOnly = 1, // only its sprites and flats of the selection
};
// What the first WAD is. Over the game's main WAD a second WAD's entries that
// are not sprites replace their namesakes in place (warned about when new);
// over a PWAD they move to the end.
enum class FirstWadIs : int {
    Pwad = 0,
    MainWad = 1,
};

// Builds the merged directory of `first` (the base) and `second` (new or
// replacing entries) from their kinds, which it uses up. `firstMark` is OR-ed
// into the start of every entry of first.dir, `secondMark` into second.dir;
// these marks stay.
MemBlock<WadEntry> MergeEntryLists(FirstWad firstPart, FirstWadIs firstIs, SelectMask mask,
                                   WadFile& first, EntryKinds firstKinds, std::uint32_t firstMark,
                                   WadFile& second, EntryKinds secondKinds,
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
// `withP` and `withF` tell which empty second sections the base WAD had:
// SecondSection for X2_START/X2_END, ThirdSection for X3_START/X3_END.
inline constexpr int SecondSection = 1;
inline constexpr int ThirdSection = 2;
std::int32_t ListsWrite(WadEntry* directory, std::int32_t capacity, int withP, int withF);
std::int32_t DirPut(WadEntry* directory, std::int32_t capacity, std::int32_t index,
                    const WadEntry& entry);
