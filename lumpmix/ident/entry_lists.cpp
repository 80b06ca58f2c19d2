#include "ident/entry_lists.h"

#include "base/memory.h"
#include "base/messages.h"
#include "base/names.h"
#include "base/warning_summary.h"
#include "ident/identify.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Levels, raw lumps, texture lists and PNAMES (as raw lumps), sounds, graphics, music.
EntryList OtherList;
EntryList SpriteList;
EntryList PatchList;
EntryList FlatList;

EntryList* const AllLists[] = {&OtherList, &SpriteList, &PatchList, &FlatList};

// The sprite list by the sprite each name belongs to: its first four letters.
NameIndex SpriteNames;
constexpr int SpriteNameLength = 4;

// Entries of the PWAD that the game may never look at: a lump that replaces
// none of the main WAD's, and a sprite frame that takes the place of none.
constexpr WarningKind IgnoredEntries = {"entries might be ignored by DOOM"};
constexpr WarningKind IgnoredSpriteFrames = {"sprite frames might be ignored by DOOM"};
// Flats whose animation the merged flat list cuts: the game stops on it.
constexpr WarningKind CutAnimations = {"flats cut their animations: the game will not start"};

// A level in the binary formats owns its header and at most twelve lumps.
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

// The first listed entry named `name`, or -1.
std::int32_t FindListed(const EntryList& list, const char* name) {
    return NameIndexFirst(list.names, name);
}

// The first listed entry after `at` named `name`, or -1.
std::int32_t FindListedAfter(const EntryList& list, std::int32_t at, const char* name) {
    const std::int32_t first = FindListed(list, name);
    if (first < 0 || first > at) {
        return first;
    }
    for (std::int32_t i = at + 1; i < list.count; ++i) {
        if (NamesEqual(list.entries[i].name, name)) {
            return i;
        }
    }
    return -1;
}

// The indexes follow each change of a list: the entries from the first
// position it changes are forgotten before it and noted again after it.
void ForgetFrom(EntryList& list, std::int32_t from) {
    for (std::int32_t i = from; i < list.count; ++i) {
        NameIndexForget(list.names, list.entries[i].name);
        if (&list == &SpriteList) {
            NameIndexForget(SpriteNames, list.entries[i].name);
        }
    }
}

void NoteFrom(EntryList& list, std::int32_t from) {
    for (std::int32_t i = from; i < list.count; ++i) {
        NameIndexAdd(list.names, list.entries[i].name, i);
        if (&list == &SpriteList) {
            NameIndexAdd(SpriteNames, list.entries[i].name, i);
        }
    }
}

void AppendListed(EntryList& list, const WadEntry& entry) {
    list.entries[list.count++] = entry;
    NoteFrom(list, list.count - 1);
}

// Removes every listed entry named `name`; the others keep their order.
void RemoveNamed(EntryList& list, const char* name) {
    const std::int32_t first = FindListed(list, name);
    if (first < 0) {
        return;
    }
    ForgetFrom(list, first);
    std::int32_t kept = first;
    for (std::int32_t i = first; i < list.count; ++i) {
        if (!NamesEqual(list.entries[i].name, name)) {
            list.entries[kept++] = list.entries[i];
        }
    }
    list.count = kept;
    NoteFrom(list, first);
}

// Whether the level whose header is `block[0]` is in the text format.
bool IsTextLevel(const WadEntry* block, std::int32_t length) {
    return length > 1 && IsTextLevelStart(block[1].name);
}

// Number of entries from `index` on that belong to the level starting there.
std::int32_t LevelBlockLength(const WadFile& wad, const EntryKind* kinds, std::int32_t index) {
    const bool text = IsTextLevel(wad.dir + index, wad.entryCount - index);
    std::int32_t length = 1;
    while ((text || length < LevelBlockMax) && index + length < wad.entryCount &&
           kinds[index + length] == kinds[index]) {
        ++length;
    }
    return length;
}

// Number of listed entries from `at` on that belong to the level whose header
// is there: the header and the level lumps right after it, or in the text
// format every entry up to ENDMAP.
std::int32_t ListedLevelLength(const EntryList& list, std::int32_t at) {
    if (IsTextLevel(list.entries + at, list.count - at)) {
        for (std::int32_t end = at + 1; end < list.count; ++end) {
            if (IsTextLevelEnd(list.entries[end].name)) {
                return end - at + 1;
            }
        }
    }
    std::int32_t length = 1;
    while (length < LevelBlockMax && at + length < list.count &&
           IsLevelLumpName(list.entries[at + length].name)) {
        ++length;
    }
    return length;
}

// The names a marker of an unknown namespace may not have: the sections this
// module writes itself.
constexpr const char* KnownSections[] = {"S",  "SS", "F",  "FF", "P",  "PP",
                                         "F1", "F2", "F3", "P1", "P2", "P3"};

// Whether the entry is a start or end marker of a section this module writes.
bool IsSectionMarker(const WadEntry& entry) {
    char name[NameLength + 1] = {};
    NormalizeName(name, entry.name);
    const char* underscore = std::strchr(name, '_');
    if (underscore == nullptr ||
        (std::strcmp(underscore, "_START") != 0 && std::strcmp(underscore, "_END") != 0)) {
        return false;
    }
    const std::string prefix(static_cast<const char*>(name), underscore);
    for (const char* known : KnownSections) {
        if (prefix == known) {
            return true;
        }
    }
    return false;
}

// Notes the second and third sections of wall patches and flats a base WAD
// has, which the merged directory keeps (empty).
void NoteSection(const WadEntry& entry, int& withP, int& withF) {
    static constexpr struct {
        const char* name;
        bool flats;
        int bit;
    } Ends[] = {{"P2_END", false, SecondSection},
                {"P3_END", false, ThirdSection},
                {"F2_END", true, SecondSection},
                {"F3_END", true, ThirdSection}};
    for (const auto& end : Ends) {
        if (NamesEqual(entry.name, end.name)) {
            (end.flats ? withF : withP) |= end.bit;
        }
    }
}

// When `dir[at]` is an empty entry named X_START of a namespace this module
// does not know and a later entry is its X_END: the index of that end; else -1.
std::int32_t NamespaceEnd(const WadEntry* dir, std::int32_t count, std::int32_t at) {
    char name[NameLength + 1] = {};
    NormalizeName(name, dir[at].name);
    const char* suffix = std::strstr(name, "_START");
    if (dir[at].size != 0 || suffix == nullptr || suffix == name || suffix[6] != '\0') {
        return -1;
    }
    if (IsSectionMarker(dir[at])) {
        return -1;
    }
    const std::string end = std::string(static_cast<const char*>(name), suffix) + "_END";
    for (std::int32_t i = at + 1; i < count; ++i) {
        if (NamesEqual(dir[i].name, end.c_str())) {
            return i;
        }
    }
    return -1;
}

// Puts a namespace of the second WAD, `block[0]` its start marker and
// `block[length - 1]` its end, in the other entries: into the listed
// namespace of that name, replacing entries of the same name in place and
// adding the others before its end, or whole at the end.
void PutNamespace(const WadEntry* block, std::int32_t length) {
    EntryList& list = OtherList;
    if (list.count + length > list.capacity) {
        InternalBug("LisNsm");
    }
    const std::int32_t at = FindListed(list, block[0].name);
    const std::int32_t end = at >= 0 ? NamespaceEnd(list.entries, list.count, at) : -1;
    if (end < 0) {
        for (std::int32_t i = 0; i < length; ++i) {
            AppendListed(list, block[i]);
        }
        return;
    }
    // The listed end marker and the entries after it step aside by as many
    // entries as the block may add; until they come back the list ends
    // where the namespace's entries end.
    const std::int32_t tail = list.count - end;
    const std::int32_t room = length - 2;
    ForgetFrom(list, end);
    std::copy_backward(list.entries + end, list.entries + list.count,
                       list.entries + list.count + room);
    list.count = end;
    for (std::int32_t i = 1; i + 1 < length; ++i) {
        const std::int32_t found = FindListedAfter(list, at, block[i].name);
        if (found >= 0) {
            list.entries[found] = block[i];
        } else {
            AppendListed(list, block[i]);
        }
    }
    const std::int32_t last = list.count;
    if (last < end + room) {
        std::copy(list.entries + end + room, list.entries + end + room + tail, list.entries + last);
    }
    list.count += tail;
    NoteFrom(list, last);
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
// the empty X2 and X3 pairs the base WAD had (`with`), X_END.
std::int32_t PutSection(WadEntry* directory, std::int32_t capacity, std::int32_t index,
                        const EntryList& list, char letter, int with) {
    const char start[] = {letter, '_', 'S', 'T', 'A', 'R', 'T', '\0'};
    const char end[] = {letter, '_', 'E', 'N', 'D', '\0'};
    char first[] = {letter, '1', '_', 'S', 'T', 'A', 'R', 'T'};
    char firstEnd[] = {letter, '1', '_', 'E', 'N', 'D', '\0', '\0'};
    index = PutMarker(directory, capacity, index, start);
    index = PutMarker(directory, capacity, index, first);
    index = PutList(directory, capacity, index, list);
    index = PutMarker(directory, capacity, index, firstEnd);
    const struct {
        int bit;
        char digit;
    } extras[] = {{SecondSection, '2'}, {ThirdSection, '3'}};
    for (const auto& extra : extras) {
        if ((with & extra.bit) != 0) {
            first[1] = extra.digit;
            firstEnd[1] = extra.digit;
            index = PutMarker(directory, capacity, index, first);
            index = PutMarker(directory, capacity, index, firstEnd);
        }
    }
    return PutMarker(directory, capacity, index, end);
}

// The flat animations of the game: each runs from its first to its last flat
// in the order of the flat list, so both must be there, in that order.
constexpr struct {
    const char* first;
    const char* last;
} FlatAnimations[] = {
    {"NUKAGE1", "NUKAGE3"}, {"FWATER1", "FWATER4"}, {"SWATER1", "SWATER4"},
    {"LAVA1", "LAVA4"},     {"BLOOD1", "BLOOD3"},   {"RROCK05", "RROCK08"},
    {"SLIME01", "SLIME04"}, {"SLIME05", "SLIME08"}, {"SLIME09", "SLIME12"},
};

// Warns about each animation whose first and last flat are not both in the
// merged flat list in that order: the game stops on such a list.
void WarnCutAnimations() {
    for (const auto& animation : FlatAnimations) {
        const std::int32_t first = FindListed(FlatList, animation.first);
        const std::int32_t last = FindListed(FlatList, animation.last);
        if (first < 0 && last < 0) {
            continue;
        }
        if (first < 0 || last < 0 || last <= first) {
            const char* flat = first < 0 ? animation.last : animation.first;
            WarnEach(CutAnimations, flat,
                     "Flat %s cuts the animation %s to %s: the game will not start", flat,
                     animation.first, animation.last);
        }
    }
}

} // namespace

void ListsReset() {
    for (EntryList* list : AllLists) {
        if (list->entries != nullptr) {
            MemRelease(list->entries);
            list->entries = nullptr;
        }
        NameIndexRelease(list->names);
        list->count = 0;
        list->capacity = 1;
    }
    NameIndexRelease(SpriteNames);
}

void ListsCount(const EntryKind* kinds, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) {
        const int cls = ClassOf(kinds[i]);
        // Any entry may end up among the other entries: unidentified ones and
        // those of an unknown namespace go there whatever their kind.
        ++OtherList.capacity;
        if (cls == ClassMarker || cls == ClassUnidentified) {
            continue;
        }
        EntryList* list = ListOfClass(cls);
        if (list == nullptr) {
            InternalBug("LisUkn");
        }
        if (list != &OtherList) {
            ++list->capacity;
        }
    }
}

void ListsAllocate() {
    for (EntryList* list : AllLists) {
        list->entries = static_cast<WadEntry*>(MemAlloc(list->capacity * WadEntrySize));
        NameIndexAllocate(list->names, list->capacity, NameLength);
    }
    NameIndexAllocate(SpriteNames, SpriteList.capacity, SpriteNameLength);
}

void ListsRelease() {
    for (EntryList* list : AllLists) {
        MemRelease(list->entries);
        list->entries = nullptr;
        NameIndexRelease(list->names);
    }
    NameIndexRelease(SpriteNames);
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
        // it, never over the entries that follow it. A level in the text
        // format, or one replacing such a level, replaces it whole: no lump
        // of the other format may stay behind its header.
        const std::int32_t oldLength = ListedLevelLength(list, at);
        const bool whole = IsTextLevel(block, length) || IsTextLevel(list.entries + at, oldLength);
        const std::int32_t replaced = whole ? oldLength : std::min(oldLength, length);
        const std::int32_t shift = length - replaced;
        if (list.count + shift > list.capacity) {
            InternalBug("LisTsm");
        }
        // Lumps replaced by namesakes leave the index as it is.
        bool sameNames = shift == 0;
        for (std::int32_t i = 0; sameNames && i < length; ++i) {
            sameNames = NamesEqual(list.entries[at + i].name, block[i].name);
        }
        if (!sameNames) {
            ForgetFrom(list, at);
        }
        WadEntry* const tail = list.entries + at + replaced;
        WadEntry* const tailEnd = list.entries + list.count;
        if (shift > 0) {
            std::copy_backward(tail, tailEnd, tailEnd + shift);
        } else {
            std::copy(tail, tailEnd, tail + shift);
        }
        std::copy(block, block + length, list.entries + at);
        list.count += shift;
        if (!sameNames) {
            NoteFrom(list, at);
        }
        return;
    }
    if (list.count + length > list.capacity) {
        InternalBug("LisTsm");
    }
    for (std::int32_t i = 0; i < length; ++i) {
        AppendListed(list, block[i]);
    }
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
    // (AddReplaceOrAppend looks up too: a replaced entry keeps its place.)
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
        RemoveNamed(list, entry.name);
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
    case AddReplaceOrAppend:
        break;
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
    // The sprite's frames lie from the first of its listed names on: the
    // first of them that the new frame changes is looked for first.
    const auto ofSprite = [name](const WadEntry& listed) {
        return std::strncmp(listed.name, name, SpriteNameLength) == 0;
    };
    std::int32_t left = NameIndexCount(SpriteNames, name);
    std::int32_t from = -1;
    for (std::int32_t i = NameIndexFirst(SpriteNames, name);
         i >= 0 && i < SpriteList.count && left > 0 && from < 0; ++i) {
        const char* listed = SpriteList.entries[i].name;
        if (!ofSprite(SpriteList.entries[i])) {
            continue;
        }
        --left;
        if (FramePairMatches(listed + 6, frame, rotation, rotated) != 0 ||
            FramePairMatches(listed + 4, frame, rotation, rotated) != 0 || listed[4] == '\0') {
            from = i;
        }
    }
    if (from < 0) {
        return 0;
    }
    ForgetFrom(SpriteList, from);
    std::int32_t kept = from;
    for (std::int32_t i = from; i < SpriteList.count; ++i) {
        char* listed = SpriteList.entries[i].name;
        if (ofSprite(SpriteList.entries[i])) {
            if (FramePairMatches(listed + 6, frame, rotation, rotated) != 0) {
                listed[6] = '\0';
                listed[7] = '\0';
            }
            if (FramePairMatches(listed + 4, frame, rotation, rotated) != 0) {
                listed[4] = listed[6];
                listed[5] = listed[7];
                listed[6] = '\0';
                listed[7] = '\0';
            }
            if (listed[4] == '\0') {
                continue;
            }
        }
        SpriteList.entries[kept++] = SpriteList.entries[i];
    }
    SpriteList.count = kept;
    NoteFrom(SpriteList, from);
    return 1;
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

std::int32_t ListsWrite(WadEntry* directory, std::int32_t capacity, int withP, int withF) {
    std::int32_t index = PutList(directory, capacity, 0, OtherList);
    if (SpriteList.count > 0) {
        index = PutMarker(directory, capacity, index, "S_START");
        index = PutList(directory, capacity, index, SpriteList);
        index = PutMarker(directory, capacity, index, "S_END");
    }
    if (PatchList.count > 0) {
        index = PutSection(directory, capacity, index, PatchList, 'P', withP);
    }
    if (FlatList.count > 0) {
        index = PutSection(directory, capacity, index, FlatList, 'F', withF);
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
    int withP = 0;
    int withF = 0;
    const bool wholeFirst = firstPart == FirstWad::Whole;
    for (std::int32_t i = 0; i < first.entryCount; ++i) {
        const WadEntry& entry = first.dir[i];
        const EntryKind kind = firstKinds[i];
        if (wholeFirst) {
            // An unknown namespace keeps its entries between its markers.
            if (const std::int32_t end = NamespaceEnd(first.dir, first.entryCount, i); end > i) {
                PutNamespace(&entry, end - i + 1);
                i = end;
                continue;
            }
        }
        switch (ClassOf(kind)) {
        case ClassMarker:
            NoteSection(entry, withP, withF);
            break;
        case ClassLevelEpisode:
        case ClassLevelMap:
            if (wholeFirst) {
                const std::int32_t length = LevelBlockLength(first, firstKinds.data.get(), i);
                ListsPutLevel(kind, &entry, length);
                i += length - 1;
            }
            break;
        case ClassUnidentified:
            if (IsSectionMarker(entry)) {
                NoteSection(entry, withP, withF);
                break;
            }
            // Entries too small to tell what they are are kept as raw lumps.
            [[fallthrough]];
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
        EntryKind kind = secondKinds[i];
        const int cls = ClassOf(kind);
        if ((mask & SelectLumps) != 0) {
            if (const std::int32_t end = NamespaceEnd(second.dir, second.entryCount, i); end > i) {
                PutNamespace(&entry, end - i + 1);
                i = end;
                continue;
            }
        }
        if (cls == ClassMarker || (cls == ClassUnidentified && IsSectionMarker(entry))) {
            continue;
        }
        if (cls == ClassUnidentified) {
            kind = KindLump;
        }
        const SelectMask selection = SelectBitOf(kind);
        if (selection == 0) {
            InternalBug("LisUkP");
        }
        if ((mask & selection) == 0) {
            continue;
        }
        switch (ClassOf(kind)) {
        case ClassLevelEpisode:
        case ClassLevelMap: {
            const std::int32_t length = LevelBlockLength(second, secondKinds.data.get(), i);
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
            ListsAdd(kind, entry, AddMoveToEnd);
            break;
        case ClassFlat:
            // A replaced flat keeps its place, so that the animations it
            // belongs to keep running from their first flat to their last.
            ListsAdd(kind, entry, AddReplaceOrAppend);
            break;
        default: // raw lumps, sounds, music
            ListsAdd(kind, entry, lumpMode);
        }
    }
    secondKinds = {};
    WarnCutAnimations();

    const std::int32_t count = ListsWrite(directory.data.get(), capacity, withP, withF);
    if (count > MergedDirLimit) {
        FatalError("Merged directory too big (%d entries, at most %d)", count, MergedDirLimit);
    }
    MemResizeBlock(directory, count);
    return directory;
}
