#include "ident/entry_lists.h"

#include "base/memory.h"
#include "base/messages.h"
#include "base/names.h"
#include "base/warning_summary.h"
#include "ident/identify.h"

#include <algorithm>
#include <cstring>

namespace {

// Levels, raw lumps, texture lists and PNAMES (as raw lumps), sounds, graphics, music.
EntryList OtherList;
EntryList SpriteList;
EntryList PatchList;
EntryList FlatList;

EntryList* const AllLists[] = {&OtherList, &SpriteList, &PatchList, &FlatList};

// Entries of the PWAD that the game may never look at: a lump that replaces
// none of the main WAD's, and a sprite frame that takes the place of none.
constexpr WarningKind IgnoredEntries = {"entries might be ignored by DOOM"};
constexpr WarningKind IgnoredSpriteFrames = {"sprite frames might be ignored by DOOM"};

// A level owns its header and at most ten lumps.
constexpr std::int32_t LevelBlockMax = 1 + LevelLumpCount;

// Room in the merged directory for the section markers the lists add.
constexpr std::int32_t DirSlack = 40;

constexpr int ClassOf(EntryKind kind) {
    return KindClass(kind) >> 8;
}

constexpr int ClassMarker = 0x00;
constexpr int ClassLevelEpisode = 0x01;
constexpr int ClassLevelMap = 0x02;
constexpr int ClassLump = 0x03;
constexpr int ClassTextures = 0x04;
constexpr int ClassPatchNames = 0x05;
constexpr int ClassSound = 0x06;
constexpr int ClassGraphic = 0x07;
constexpr int ClassSprite = 0x08;
constexpr int ClassPatch = 0x09;
constexpr int ClassFlat = 0x0A;
constexpr int ClassMusic = 0x0B;
constexpr int ClassUnidentified = 0x7F;

bool IsLevelClass(int cls) {
    return cls == ClassLevelEpisode || cls == ClassLevelMap;
}

bool NamesEqual(const char* a, const char* b) {
    return std::strncmp(a, b, NameLength) == 0;
}

// The list of a class, or null for the classes that no list holds.
EntryList* ListOfClass(int cls) {
    switch (cls) {
    case ClassLevelEpisode:
    case ClassLevelMap:
    case ClassLump:
    case ClassTextures:
    case ClassPatchNames:
    case ClassSound:
    case ClassGraphic:
    case ClassMusic:
        return &OtherList;
    case ClassSprite:
        return &SpriteList;
    case ClassPatch:
        return &PatchList;
    case ClassFlat:
        return &FlatList;
    default:
        return nullptr;
    }
}

std::int32_t FindListed(const EntryList& list, const char* name) {
    for (std::int32_t i = 0; i < list.count; ++i) {
        if (NamesEqual(list.entries[i].name, name)) {
            return i;
        }
    }
    return -1;
}

void RemoveListed(EntryList& list, std::int32_t index) {
    std::copy(list.entries + index + 1, list.entries + list.count, list.entries + index);
    --list.count;
}

void AppendListed(EntryList& list, const WadEntry& entry) {
    list.entries[list.count++] = entry;
}

// Number of entries from `index` on that belong to the level starting there.
std::int32_t LevelBlockLength(const EntryKind* kinds, std::int32_t index, std::int32_t count) {
    std::int32_t length = 1;
    while (length < LevelBlockMax && index + length < count &&
           kinds[index + length] == kinds[index]) {
        ++length;
    }
    return length;
}

// Number of listed entries from `at` on that belong to the level whose header
// is there: the header and the level lumps right after it.
std::int32_t ListedLevelLength(const EntryList& list, std::int32_t at) {
    std::int32_t length = 1;
    while (length < LevelBlockMax && at + length < list.count &&
           IsLevelLumpName(list.entries[at + length].name)) {
        ++length;
    }
    return length;
}

// The four lists counted for two WADs' kinds and allocated for as long as the
// scope lives; released when it goes.
class ListsScope {
  public:
    ListsScope(const EntryKinds& firstKinds, const EntryKinds& secondKinds) {
        ListsReset();
        ListsCount(firstKinds.data.get(), firstKinds.count);
        ListsCount(secondKinds.data.get(), secondKinds.count);
        ListsAllocate();
    }
    ~ListsScope() { ListsReset(); }
    ListsScope(const ListsScope&) = delete;
    ListsScope& operator=(const ListsScope&) = delete;
};

void MarkAll(WadFile& wad, std::uint32_t mark) {
    for (std::int32_t i = 0; i < wad.entryCount; ++i) {
        wad.dir[i].start =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(wad.dir[i].start) | mark);
    }
}

WadEntry MarkerEntry(const char* name) {
    WadEntry marker{0, 0, {}};
    NormalizeName(marker.name, name);
    return marker;
}

std::int32_t PutMarker(WadEntry* directory, std::int32_t capacity, std::int32_t index,
                       const char* name) {
    return DirPut(directory, capacity, index, MarkerEntry(name));
}

std::int32_t PutList(WadEntry* directory, std::int32_t capacity, std::int32_t index,
                     const EntryList& list) {
    for (std::int32_t i = 0; i < list.count; ++i) {
        index = DirPut(directory, capacity, index, list.entries[i]);
    }
    return index;
}

// A section of wall patches or flats: X_START, X1_START, the list, X1_END,
// an empty X2 pair when the base WAD had one, X_END.
std::int32_t PutSection(WadEntry* directory, std::int32_t capacity, std::int32_t index,
                        const EntryList& list, char letter, int withSecond) {
    const char start[] = {letter, '_', 'S', 'T', 'A', 'R', 'T', '\0'};
    const char end[] = {letter, '_', 'E', 'N', 'D', '\0'};
    char first[] = {letter, '1', '_', 'S', 'T', 'A', 'R', 'T'};
    char firstEnd[] = {letter, '1', '_', 'E', 'N', 'D', '\0', '\0'};
    index = PutMarker(directory, capacity, index, start);
    index = PutMarker(directory, capacity, index, first);
    index = PutList(directory, capacity, index, list);
    index = PutMarker(directory, capacity, index, firstEnd);
    if (withSecond != 0) {
        first[1] = '2';
        firstEnd[1] = '2';
        index = PutMarker(directory, capacity, index, first);
        index = PutMarker(directory, capacity, index, firstEnd);
    }
    return PutMarker(directory, capacity, index, end);
}

} // namespace

void ListsReset() {
    for (EntryList* list : AllLists) {
        if (list->entries != nullptr) {
            MemRelease(list->entries);
            list->entries = nullptr;
        }
        list->count = 0;
        list->capacity = 1;
    }
}

void ListsCount(const EntryKind* kinds, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) {
        const int cls = ClassOf(kinds[i]);
        if (cls == ClassMarker || cls == ClassUnidentified) {
            continue;
        }
        EntryList* list = ListOfClass(cls);
        if (list == nullptr) {
            InternalBug("LisUkn");
        }
        ++list->capacity;
    }
}

void ListsAllocate() {
    for (EntryList* list : AllLists) {
        list->entries = static_cast<WadEntry*>(MemAlloc(list->capacity * WadEntrySize));
    }
}

void ListsRelease() {
    for (EntryList* list : AllLists) {
        MemRelease(list->entries);
        list->entries = nullptr;
    }
}

void ListsPutLevel(EntryKind kind, const WadEntry* block, std::int32_t length) {
    if (!IsLevelClass(ClassOf(kind))) {
        InternalBug("LisMis");
    }
    EntryList& list = OtherList;
    if (list.count >= list.capacity) {
        InternalBug("LisTsm");
    }
    const std::int32_t at = FindListed(list, block[0].name);
    if (at >= 0) {
        // A replacing level keeps its place; its lumps replace the old ones
        // position by position. Lumps beyond the old level's own go in after
        // it, never over the entries that follow it.
        const std::int32_t extra = std::max(0, length - ListedLevelLength(list, at));
        if (list.count + extra > list.capacity) {
            InternalBug("LisTsm");
        }
        std::copy_backward(list.entries + at + length - extra, list.entries + list.count,
                           list.entries + list.count + extra);
        std::copy(block, block + length, list.entries + at);
        list.count += extra;
        return;
    }
    if (list.count + length > list.capacity) {
        InternalBug("LisTsm");
    }
    std::copy(block, block + length, list.entries + list.count);
    list.count += length;
}

int ListsAdd(EntryKind kind, const WadEntry& entry, AddMode mode) {
    const int cls = ClassOf(kind);
    if (IsLevelClass(cls)) {
        InternalBug("LisMna");
    }
    if (cls == ClassTextures || cls == ClassPatchNames) {
        return 0;
    }
    EntryList* found = ListOfClass(cls);
    if (found == nullptr) {
        return 0;
    }
    EntryList& list = *found;
    if (list.count >= list.capacity) {
        InternalBug("LisSml");
    }
    const bool looksUp = mode != AddAppend && mode != AddMoveToEnd;
    const std::int32_t at = looksUp ? FindListed(list, entry.name) : -1;
    if (at >= 0) {
        list.entries[at] = entry;
        return 1;
    }
    switch (mode) {
    case AddAppend:
        break;
    case AddReplaceOrWarn:
        WarnEach(IgnoredEntries, entry.name, "entry %.8s might be ignored by DOOM.", entry.name);
        break;
    case AddMoveToEnd:
        for (std::int32_t i = list.count - 1; i >= 0; --i) {
            if (NamesEqual(list.entries[i].name, entry.name)) {
                RemoveListed(list, i);
            }
        }
        break;
    case AddSpriteWarn:
    case AddSpriteQuiet: {
        int changed = 0;
        if (entry.name[4] != '\0') {
            changed |= SpriteFramesOverride(entry.name, entry.name[4], entry.name[5]);
            if (entry.name[6] != '\0') {
                changed |= SpriteFramesOverride(entry.name, entry.name[6], entry.name[7]);
            }
        }
        if (mode == AddSpriteWarn && changed == 0) {
            WarnEach(IgnoredSpriteFrames, entry.name, "entry %.8s might be ignored by DOOM.",
                     entry.name);
        }
        break;
    }
    case AddReplaceOnly:
        return 0;
    }
    AppendListed(list, entry);
    return 1;
}

int SpriteFramesOverride(const char* name, char frame, char rotation) {
    int rotated = 0;
    if (rotation == '0') {
        rotated = 0;
    } else if (rotation >= '1' && rotation <= '8') {
        rotated = 1;
    } else {
        return 0;
    }
    int changed = 0;
    for (std::int32_t i = SpriteList.count - 1; i >= 0; --i) {
        char* listed = SpriteList.entries[i].name;
        if (std::strncmp(listed, name, 4) != 0) {
            continue;
        }
        if (FramePairMatches(listed + 6, frame, rotation, rotated) != 0) {
            listed[6] = '\0';
            listed[7] = '\0';
            changed = 1;
        }
        if (FramePairMatches(listed + 4, frame, rotation, rotated) != 0) {
            listed[4] = listed[6];
            listed[5] = listed[7];
            listed[6] = '\0';
            listed[7] = '\0';
            changed = 1;
        }
        if (listed[4] == '\0') {
            RemoveListed(SpriteList, i);
            changed = 1;
        }
    }
    return changed;
}

int FramePairMatches(const char* pair, char frame, char rotation, int rotated) {
    if (pair[0] != frame) {
        return 0;
    }
    if (pair[1] == rotation) {
        return 1;
    }
    if (pair[1] == '0') {
        return rotated != 0 ? 1 : 0;
    }
    if (pair[1] >= '1' && pair[1] <= '8') {
        return rotated == 0 ? 1 : 0;
    }
    return 0;
}

std::int32_t ListsWrite(WadEntry* directory, std::int32_t capacity, int withP2, int withF2) {
    std::int32_t index = PutList(directory, capacity, 0, OtherList);
    if (SpriteList.count > 0) {
        index = PutMarker(directory, capacity, index, "S_START");
        index = PutList(directory, capacity, index, SpriteList);
        index = PutMarker(directory, capacity, index, "S_END");
    }
    if (PatchList.count > 0) {
        index = PutSection(directory, capacity, index, PatchList, 'P', withP2);
    }
    if (FlatList.count > 0) {
        index = PutSection(directory, capacity, index, FlatList, 'F', withF2);
    }
    return index;
}

std::int32_t DirPut(WadEntry* directory, std::int32_t capacity, std::int32_t index,
                    const WadEntry& entry) {
    if (index >= capacity) {
        InternalBug("LisNds");
    }
    if (index < 0) {
        InternalBug("LisIn0");
    }
    WadEntry& slot = directory[index];
    NormalizeName(slot.name, entry.name);
    slot.start = entry.start;
    slot.size = entry.size;
    return index + 1;
}

MemBlock<WadEntry> MergeEntryLists(FirstWad firstPart, FirstWadIs firstIs, SelectMask mask,
                                   WadFile& first, EntryKinds firstKinds, std::uint32_t firstMark,
                                   WadFile& second, EntryKinds secondKinds,
                                   std::uint32_t secondMark) {
    const std::int32_t capacity = first.entryCount + second.entryCount + DirSlack;
    MemBlock<WadEntry> directory = MemAllocBlock<WadEntry>(capacity);
    const ListsScope lists(firstKinds, secondKinds);

    MarkAll(first, firstMark);
    int withP2 = 0;
    int withF2 = 0;
    const bool wholeFirst = firstPart == FirstWad::Whole;
    for (std::int32_t i = 0; i < first.entryCount; ++i) {
        const WadEntry& entry = first.dir[i];
        const EntryKind kind = firstKinds[i];
        switch (ClassOf(kind)) {
        case ClassMarker:
        case ClassUnidentified:
            if (NamesEqual(entry.name, "F2_END")) {
                withF2 = 1;
            }
            if (NamesEqual(entry.name, "P2_END")) {
                withP2 = 1;
            }
            break;
        case ClassLevelEpisode:
        case ClassLevelMap:
            if (wholeFirst) {
                const std::int32_t length =
                    LevelBlockLength(firstKinds.data.get(), i, first.entryCount);
                ListsPutLevel(kind, &entry, length);
                i += length - 1;
            }
            break;
        case ClassTextures:
        case ClassPatchNames:
            if (wholeFirst) {
                ListsAdd(KindLump, entry, AddAppend);
            }
            break;
        case ClassLump:
        case ClassSound:
        case ClassGraphic:
        case ClassPatch:
        case ClassMusic:
            if (wholeFirst) {
                ListsAdd(kind, entry, AddAppend);
            }
            break;
        case ClassSprite:
        case ClassFlat: {
            // A command that keeps the whole base WAD keeps its sprites and flats
            // too: the selection only limits what the second WAD brings.
            const SelectMask bit = ClassOf(kind) == ClassSprite ? SelectSprites : SelectFlats;
            if (wholeFirst || (mask & bit) != 0) {
                ListsAdd(kind, entry, AddAppend);
            }
            break;
        }
        default:
            InternalBug("LisUkI");
        }
    }
    firstKinds = {};

    MarkAll(second, secondMark);
    bool spriteLess = (mask & SelectSprites) != 0;
    for (std::int32_t i = 0; i < second.entryCount; ++i) {
        if (ClassOf(secondKinds[i]) == ClassSprite) {
            spriteLess = false;
        }
    }
    const bool overMain = firstIs == FirstWadIs::MainWad;
    const AddMode lumpMode = (wholeFirst && overMain) ? AddReplaceOrWarn : AddMoveToEnd;
    for (std::int32_t i = 0; i < second.entryCount; ++i) {
        const WadEntry& entry = second.dir[i];
        const EntryKind kind = secondKinds[i];
        const int cls = ClassOf(kind);
        if (cls == ClassMarker || cls == ClassUnidentified) {
            continue;
        }
        const SelectMask selection = SelectBitOf(kind);
        if (selection == 0) {
            InternalBug("LisUkP");
        }
        if ((mask & selection) == 0) {
            continue;
        }
        switch (cls) {
        case ClassLevelEpisode:
        case ClassLevelMap: {
            const std::int32_t length =
                LevelBlockLength(secondKinds.data.get(), i, second.entryCount);
            ListsPutLevel(kind, &entry, length);
            i += length - 1;
            break;
        }
        case ClassTextures:
        case ClassPatchNames:
            ListsAdd(KindLump, entry, lumpMode);
            break;
        case ClassGraphic:
            if (!spriteLess) {
                ListsAdd(kind, entry, lumpMode);
            } else if (ListsAdd(KindSprite, entry, AddReplaceOnly) == 0) {
                // A PWAD without sprite markers may still replace a sprite by name.
                ListsAdd(kind, entry, AddMoveToEnd);
            }
            break;
        case ClassSprite:
            ListsAdd(kind, entry, overMain ? AddSpriteWarn : AddSpriteQuiet);
            break;
        case ClassPatch:
        case ClassFlat:
            ListsAdd(kind, entry, AddMoveToEnd);
            break;
        default: // raw lumps, sounds, music
            ListsAdd(kind, entry, lumpMode);
        }
    }
    secondKinds = {};

    const std::int32_t count = ListsWrite(directory.data.get(), capacity, withP2, withF2);
    if (count > MergedDirLimit) {
        FatalError("Merged directory too big (%d entries, at most %d)", count, MergedDirLimit);
    }
    MemResizeBlock(directory, count);
    return directory;
}
