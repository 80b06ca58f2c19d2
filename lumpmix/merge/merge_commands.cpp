#include "merge/merge_commands.h"

#include "base/files.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/names.h"
#include "ident/entry_lists.h"
#include "ident/identify.h"
#include "merge/data_moves.h"
#include "merge/textures.h"
#include "pnames/main_pnames.h"
#include "pnames/patch_names.h"
#include "wad/restore_info.h"
#include "wad/wad_file.h"
#include "wad/wad_lock.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// What every combining command but -join starts with: both WADs open and identified.
struct Identified {
    EntryKinds mainKinds;
    EntryKinds pwadKinds;
};

Identified OpenBoth(WadFile& main, const char* mainPath, WadFile& pwad, const char* pwadPath) {
    const MemBlock<std::uint8_t> pnames = MainWadOpenPnames(main, mainPath);
    Identified kinds{};
    kinds.mainKinds = IdentifyIwad(main, pnames.data.get(), pnames.count);
    WadOpenRead(pwad, pwadPath);
    kinds.pwadKinds = IdentifyPwad(pwad, pnames.data.get(), pnames.count);
    return kinds;
}

// A PWAD named for the main WAD it is merged with would be merged into itself.
void RefuseMainWadItself(const char* mainPath, const char* pwadPath) {
    if (SameFile(mainPath, pwadPath)) {
        FatalError("%s is the main WAD %s itself", pwadPath, mainPath);
    }
}

void SaySelection(SelectMask mask) {
    if ((mask & SelectSprites) != 0) {
        Say(2, "Sprites ");
    }
    if ((mask & SelectFlats) != 0) {
        Say(2, "Flats ");
    }
}

// The figures an in-place change keeps for its restoration record.
struct InPlace {
    FileTime time;
    std::int32_t oldDirOffset = 0;
    std::int32_t oldEntryCount = 0;
    std::int32_t oldLength = 0;
};

// Offsets are signed 32-bit, so the size a command's result may reach is
// checked before any file is touched: a block of data takes at most 3 bytes
// of padding in front of it.
std::int64_t Padded(std::int64_t size) {
    return size + 3;
}

// Whose data DataBound counts.
enum class Counted { Marked, All };

// The data of the entries of `dir` whose start has ForeignMark (or of every
// entry), each padded.
std::int64_t DataBound(const MemBlock<WadEntry>& dir, Counted counted) {
    std::int64_t bound = 0;
    for (std::int32_t i = 0; i < dir.count; ++i) {
        if (counted == Counted::All || IsForeign(dir[i])) {
            bound += Padded(dir[i].size);
        }
    }
    return bound;
}

// The entries of the directory a change writes: the merged ones, "_MORVIK_"
// unless an earlier change left it, and `added` more that the command writes
// after its data.
std::int32_t FinalCount(const MemBlock<WadEntry>& dir, std::int32_t added) {
    bool recorded = false;
    for (std::int32_t i = 0; i < dir.count && !recorded; ++i) {
        recorded = std::strncmp(dir[i].name, RestoreEntryName, NameLength) == 0;
    }
    return dir.count + added + (recorded ? 0 : 1);
}

// Engines faithful to the original game refuse a PWAD of more entries.
constexpr std::int32_t FaithfulPwadLimit = 4046;

// What a written WAD is to the game.
enum class Written { MainWad, Pwad };

void WarnPwadSize(const char* path, std::int32_t count) {
    if (count > FaithfulPwadLimit) {
        Warn("PWAD %s holds %d entries: engines faithful to the original game load at most %d",
             path, count, FaithfulPwadLimit);
    }
}

// `data` is the most the change writes before its record. The directory it
// writes must be one the reader takes: the limits are checked here, before
// the file is touched.
InPlace PrepareInPlace(const char* path, WadFile& wad, Written written, MemBlock<WadEntry> dir,
                       std::int64_t data, std::int32_t addedEntries = 0) {
    const std::int32_t finalCount = FinalCount(dir, addedEntries);
    if (finalCount > WadMaxEntries) {
        FatalError("Merged directory too big (%d entries, at most %d)", finalCount, WadMaxEntries);
    }
    if (written == Written::Pwad) {
        WarnPwadSize(path, finalCount);
    }
    const std::int64_t appended =
        data + Padded(RestoreInfoSize) + static_cast<std::int64_t>(finalCount) * WadEntrySize;
    InPlace change;
    change.time = WadPrepareModify(path, wad, std::move(dir), appended, change.oldDirOffset,
                                   change.oldEntryCount, change.oldLength);
    return change;
}

void FinishInPlace(WadFile& wad, const InPlace& change, RestoreDirKind dirKind,
                   RestoreInternal internal, std::int32_t internalOffset, std::int32_t internalSize,
                   const char* otherPath) {
    WriteRestoreInfo(wad, dirKind, internal, change.time, change.oldDirOffset, change.oldEntryCount,
                     change.oldLength, internalOffset, internalSize, otherPath);
}

// Reads a PWAD's entry by name and keeps it out of the merged directory.
MemBlock<std::uint8_t> TakeEntry(WadFile& wad, EntryKinds& kinds, std::int32_t index) {
    kinds[index] = KindMarker;
    return WadReadEntry(wad, index);
}

// Whether a PWAD's TEXTURE2 is merged too, or left as an entry of its own.
enum class SecondTextures { Leave, Merge };

// Adds a PWAD's TEXTURE1 (and TEXTURE2), numbered against its own PNAMES when
// it has one, and keeps them out of the merged directory. Returns whether it
// added a TEXTURE2.
bool ParsePwadTextures(WadFile& wad, EntryKinds& kinds, const char* path, const char* intro,
                       SecondTextures second = SecondTextures::Leave) {
    Say(2, intro, path);
    MemBlock<std::uint8_t> pnames;
    const std::int32_t pnamesIndex = WadFindEntry(wad, "PNAMES");
    if (pnamesIndex >= 0) {
        Say(2, "  Declaring Patches from %s\n", path);
        pnames = TakeEntry(wad, kinds, pnamesIndex);
    }
    bool addedSecond = false;
    for (const auto& [name, list] :
         {std::pair{"TEXTURE1", TextureList::First}, std::pair{"TEXTURE2", TextureList::Second}}) {
        const std::int32_t index = WadFindEntry(wad, name);
        if (index < 0 || (list == TextureList::Second && second == SecondTextures::Leave)) {
            continue;
        }
        const MemBlock<std::uint8_t> textures = TakeEntry(wad, kinds, index);
        TexturesSelect(list);
        TexturesParse(textures.data.get(), textures.count, pnames.data.get(), pnames.count);
        addedSecond = addedSecond || list == TextureList::Second;
    }
    TexturesSelect(TextureList::First);
    return addedSecond;
}

// The PNAMES data of the main WAD, whose opening has already checked that it
// has one.
MemBlock<std::uint8_t> MainPnames(WadFile& main) {
    const std::int32_t index = WadFindEntry(main, "PNAMES");
    if (index < 0) {
        InternalBug("JnPnm");
    }
    return WadReadEntry(main, index);
}

// The main WAD's patch names and textures, which the PWADs' are merged into:
// loaded when made, freed when it goes. Members are made in the order they
// are declared and go in the reverse order, so the textures live inside the
// patch names they refer to.
class MainTextures {
  public:
    MainTextures(WadFile& main, const char* mainPath) : names(MainPnames(main)) {
        Say(2, "Merging TEXTURE1 from %s\n", mainPath);
        const std::int32_t index = WadFindEntry(main, "TEXTURE1");
        if (index < 0) {
            FatalError("Can't find TEXTURE1 in main WAD");
        }
        const MemBlock<std::uint8_t> data = WadReadEntry(main, index);
        TexturesParse(data.data.get(), data.count, nullptr, 0);
        // Its TEXTURE2 too: a PWAD's texture replaces the main WAD's in either.
        if (const std::int32_t second = WadFindEntry(main, "TEXTURE2"); second >= 0) {
            const MemBlock<std::uint8_t> more = WadReadEntry(main, second);
            TexturesSelect(TextureList::Second);
            TexturesParse(more.data.get(), more.count, nullptr, 0);
            TexturesSelect(TextureList::First);
        }
    }

    // Whether the merged tables include a TEXTURE2 of a PWAD, to be written.
    bool withSecond = false;

  private:
    PnamesScope names;
    TexturesScope textures;
};

// Writes one entry produced in memory at the end of the WAD being written.
void AddWrittenEntry(WadFile& wad, const char* name, std::int32_t (*write)(WadFile&)) {
    WadAlign4(wad);
    const std::int32_t start = WadGetWritePos(wad);
    const std::int32_t size = write(wad);
    WadAddEntry(wad, start, size, name);
}

// Writes the merged TEXTURE2 (see TexturesWrite).
std::int32_t WriteSecondTextures(WadFile& wad) {
    TexturesSelect(TextureList::Second);
    const std::int32_t size = TexturesWrite(wad);
    TexturesSelect(TextureList::First);
    return size;
}

// The merged TEXTURE1, TEXTURE2 when a PWAD brought one, and PNAMES, as
// entries made in memory.
std::vector<WadMadeEntry> MergedTables(const MainTextures& textures) {
    std::vector<WadMadeEntry> made = {{"TEXTURE1", TexturesWriteSize(), TexturesWrite}};
    if (textures.withSecond) {
        TexturesSelect(TextureList::Second);
        made.push_back({"TEXTURE2", TexturesWriteSize(), WriteSecondTextures});
        TexturesSelect(TextureList::First);
    }
    made.push_back({"PNAMES", 4 + 8 * PnamesCount(), PnamesWrite});
    return made;
}

// The merged tables at the end of the WAD being written.
void AddMergedTables(WadFile& wad, const MainTextures& textures) {
    for (const WadMadeEntry& entry : MergedTables(textures)) {
        AddWrittenEntry(wad, entry.name, entry.write);
    }
}

// The number of entries AddMergedTables writes.
std::int32_t MergedTablesCount(const MainTextures& textures) {
    return textures.withSecond ? 3 : 2;
}

// The most AddMergedTables writes.
std::int64_t MergedTablesBound(const MainTextures& textures) {
    std::int64_t bound = Padded(TexturesWriteBound()) + Padded(4 + 8LL * PnamesCount());
    if (textures.withSecond) {
        TexturesSelect(TextureList::Second);
        bound += Padded(TexturesWriteBound());
        TexturesSelect(TextureList::First);
    }
    return bound;
}

// A PWAD's TEXTURE1 (or TEXTURE2) holds the textures it adds or changes,
// numbered against its own PNAMES when it has one. Put over the main WAD's
// tables it would hide every texture of the game it does not hold again, so
// the PWAD's textures are merged into the main WAD's (a PWAD's texture
// replaces the main WAD's of its name), and the PWAD's tables are left out of
// the merged directory. Every patch a texture of the PWAD uses must be in one
// of the WADs, or the game does not start: each one missing is named, and
// the command stops before it writes anything.
void MergeIntoMainTextures(std::optional<MainTextures>& textures, WadFile& main,
                           const char* mainPath, WadFile& pwad, EntryKinds& pwadKinds,
                           const char* pwadPath, SelectMask mask) {
    if ((mask & SelectTextures) == 0 || WadFindEntry(main, "TEXTURE1") < 0 ||
        (WadFindEntry(pwad, "TEXTURE1") < 0 && WadFindEntry(pwad, "TEXTURE2") < 0)) {
        return;
    }
    textures.emplace(main, mainPath);
    // The main WAD answers for the patches its own PNAMES names (a game's
    // IWAD holds every one): only names the PWAD brings are checked.
    std::unordered_set<std::string> names;
    for (std::int32_t i = 0; i < PnamesCount(); ++i) {
        char name[NameLength + 1] = {};
        PnamesGet(name, i);
        names.insert(name);
    }
    constexpr TextureList Lists[] = {TextureList::First, TextureList::Second};
    std::int32_t mainTextures[2] = {};
    for (const TextureList list : Lists) {
        TexturesSelect(list);
        mainTextures[static_cast<int>(list)] = TexturesAdded();
    }
    TexturesSelect(TextureList::First);
    textures->withSecond = ParsePwadTextures(pwad, pwadKinds, pwadPath, "  With TEXTURE1 from %s\n",
                                             SecondTextures::Merge);
    for (const WadFile* wad : {&main, &pwad}) {
        for (std::int32_t i = 0; i < wad->entryCount; ++i) {
            char name[NameLength + 1] = {};
            NormalizeName(name, wad->dir[i].name);
            names.insert(name);
        }
    }
    std::int32_t missing = 0;
    for (const TextureList list : Lists) {
        TexturesSelect(list);
        missing += TexturesWarnMissingPatches(
            mainTextures[static_cast<int>(list)],
            [&names](const char* patch) { return names.count(patch) != 0; });
    }
    TexturesSelect(TextureList::First);
    // No engine starts a game with such a texture: refuse before anything is written.
    if (missing > 0) {
        FatalError("%s's textures use %d patch(es) neither WAD holds: nothing was changed",
                   pwadPath, missing);
    }
}

// The main WAD's own tables give way to the merged ones.
void LeaveOutMainTables(const WadFile& main, EntryKinds& mainKinds, const MainTextures& textures) {
    for (const char* name : {"TEXTURE1", "PNAMES", "TEXTURE2"}) {
        const std::int32_t index = WadFindEntry(main, name);
        if (index >= 0 && (textures.withSecond || std::strcmp(name, "TEXTURE2") != 0)) {
            mainKinds[index] = KindMarker;
        }
    }
}

// Says how many of the PWAD's own sprites or flats a selection leaves out of
// the directory it gets.
void WarnLeftOut(const EntryKinds& pwadKinds, SelectMask mask, const char* pwadPath) {
    static constexpr struct {
        EntryKind kind;
        SelectMask bit;
        const char* what;
    } Kinds[] = {{KindSprite, SelectSprites, "sprites"}, {KindFlat, SelectFlats, "flats"}};
    for (const auto& left : Kinds) {
        std::int32_t count = 0;
        for (std::int32_t i = 0; i < pwadKinds.count; ++i) {
            count += KindClass(pwadKinds[i]) == left.kind ? 1 : 0;
        }
        if ((mask & left.bit) == 0 && count > 0) {
            Warn("%d %s of %s are left out of its new directory: -restor brings them back", count,
                 left.what, pwadPath);
        }
    }
}

} // namespace

void CommandMerge(const char* mainWadPath, const char* pwadPath, SelectMask mask) {
    Say(2, "Attempting to merge IWAD %s and PWAD %s\n", mainWadPath, pwadPath);
    RefuseMainWadItself(mainWadPath, pwadPath);
    const WadLocks locks = WadLockAll({{mainWadPath, WadUse::Change}, {pwadPath, WadUse::Read}});
    WadFile main;
    WadFile pwad;
    Identified kinds = OpenBoth(main, mainWadPath, pwad, pwadPath);
    std::optional<MainTextures> textures;
    MergeIntoMainTextures(textures, main, mainWadPath, pwad, kinds.pwadKinds, pwadPath, mask);
    if (textures) {
        LeaveOutMainTables(main, kinds.mainKinds, *textures);
    }
    MemBlock<WadEntry> dir = MergeEntryLists(FirstWad::Whole, FirstWadIs::MainWad, mask, main,
                                             std::move(kinds.mainKinds), 0, pwad,
                                             std::move(kinds.pwadKinds), ForeignMark);
    const std::int64_t data = Padded(pwad.maxPos) + (textures ? MergedTablesBound(*textures) : 0);
    const InPlace change = PrepareInPlace(mainWadPath, main, Written::MainWad, std::move(dir), data,
                                          textures ? MergedTablesCount(*textures) : 0);
    std::int32_t size = 0;
    const std::int32_t base = AppendWholeWad(main, pwad, size);
    if (textures) {
        AddMergedTables(main, *textures);
        textures.reset();
    }
    FinishInPlace(main, change, RestoreDirKind::Main, RestoreInternal::Stored, base, size,
                  pwadPath);
    WadClose(pwad);
    WadClose(main);
}

void CommandAppend(const char* mainWadPath, const char* pwadPath, SelectMask mask) {
    Say(2, "Appending ");
    SaySelection(mask);
    Say(2, "from IWAD %s to PWAD %s\n", mainWadPath, pwadPath);
    RefuseMainWadItself(mainWadPath, pwadPath);
    const WadLocks locks = WadLockAll({{mainWadPath, WadUse::Read}, {pwadPath, WadUse::Change}});
    WadFile main;
    WadFile pwad;
    Identified kinds = OpenBoth(main, mainWadPath, pwad, pwadPath);
    WarnLeftOut(kinds.pwadKinds, mask, pwadPath);
    MemBlock<WadEntry> dir = MergeEntryLists(FirstWad::SelectedOnly, FirstWadIs::MainWad, mask,
                                             main, std::move(kinds.mainKinds), ForeignMark, pwad,
                                             std::move(kinds.pwadKinds), 0);
    const std::int64_t data = DataBound(dir, Counted::Marked);
    const InPlace change = PrepareInPlace(pwadPath, pwad, Written::Pwad, std::move(dir), data);
    CopyMarkedEntries(pwad, main);
    FinishInPlace(pwad, change, RestoreDirKind::Pwad, RestoreInternal::None, -1, -1, mainWadPath);
    WadClose(main);
    WadClose(pwad);
}

void CommandJoin(const char* mainWadPath, const char* incompletePath, const char* otherPath,
                 SelectMask mask) {
    Say(2, "Merging PWAD %s into PWAD %s\n", otherPath, incompletePath);
    if (SameFile(incompletePath, otherPath)) {
        FatalError("%s and %s are the same WAD", incompletePath, otherPath);
    }
    const WadLocks locks = WadLockAll(
        {{mainWadPath, WadUse::Read}, {incompletePath, WadUse::Change}, {otherPath, WadUse::Read}});
    WadFile main;
    WadFile other;
    WadFile incomplete;
    // Identification loads and frees the patch-name index of each PWAD in
    // turn; the merged index of the textures is loaded only after both.
    EntryKinds otherKinds;
    EntryKinds incompleteKinds;
    {
        const MemBlock<std::uint8_t> pnames = MainWadOpenPnames(main, mainWadPath);
        WadOpenRead(other, otherPath);
        otherKinds = IdentifyPwad(other, pnames.data.get(), pnames.count);
        WadOpenRead(incomplete, incompletePath);
        incompleteKinds = IdentifyPwad(incomplete, pnames.data.get(), pnames.count);
    }

    std::optional<MainTextures> textures;
    if (WadFindEntry(other, "TEXTURE1") >= 0 && WadFindEntry(incomplete, "TEXTURE1") >= 0) {
        textures.emplace(main, mainWadPath);
    }
    WadClose(main);
    if (textures) {
        ParsePwadTextures(incomplete, incompleteKinds, incompletePath, "  With TEXTURE1 from %s\n");
        ParsePwadTextures(other, otherKinds, otherPath, "  And TEXTURE1 from %s\n");
    }

    MemBlock<WadEntry> dir =
        MergeEntryLists(FirstWad::Whole, FirstWadIs::Pwad, mask, incomplete,
                        std::move(incompleteKinds), 0, other, std::move(otherKinds), ForeignMark);
    std::int64_t data = Padded(other.maxPos);
    if (textures) {
        data += MergedTablesBound(*textures);
    }
    const InPlace change = PrepareInPlace(incompletePath, incomplete, Written::Pwad, std::move(dir),
                                          data, textures ? MergedTablesCount(*textures) : 0);
    std::int32_t size = 0;
    const std::int32_t base = AppendWholeWad(incomplete, other, size);
    if (textures) {
        AddMergedTables(incomplete, *textures);
        textures.reset();
    }
    FinishInPlace(incomplete, change, RestoreDirKind::Pwad, RestoreInternal::Stored, base, size,
                  otherPath);
    WadClose(incomplete);
    WadClose(other);
}

void CommandAdd(const char* outputPath, const char* mainWadPath, const char* pwadPath,
                SelectMask mask) {
    Say(2, "Copying ");
    SaySelection(mask);
    Say(2, "from IWAD %s and PWAD %s\n", mainWadPath, pwadPath);
    Say(2, "Into PWAD %s\n", outputPath);
    const WadLocks locks = WadLockAll({{mainWadPath, WadUse::Read}, {pwadPath, WadUse::Read}});
    WadFile main;
    WadFile pwad;
    Identified kinds = OpenBoth(main, mainWadPath, pwad, pwadPath);
    // Offsets with the bit that marks the main WAD's entries could not be told apart.
    if ((static_cast<std::uint32_t>(main.maxPos) & ForeignMark) != 0 ||
        (static_cast<std::uint32_t>(pwad.maxPos) & ForeignMark) != 0) {
        InternalBug("AddExt");
    }
    std::optional<MainTextures> textures;
    MergeIntoMainTextures(textures, main, mainWadPath, pwad, kinds.pwadKinds, pwadPath, mask);
    const MemBlock<WadEntry> dir = MergeEntryLists(
        FirstWad::SelectedOnly, FirstWadIs::MainWad, mask, main, std::move(kinds.mainKinds),
        ForeignMark, pwad, std::move(kinds.pwadKinds), 0);
    const std::int32_t count = dir.count;
    const std::int32_t finalCount = count + (textures ? MergedTablesCount(*textures) : 0);
    // The new WAD must be one the reader takes.
    if (finalCount > WadMaxEntries) {
        FatalError("Merged directory too big (%d entries, at most %d)", finalCount, WadMaxEntries);
    }
    WarnPwadSize(outputPath, finalCount);
    const std::int64_t size = WadHeaderSize + WadSignatureSize + DataBound(dir, Counted::All) +
                              (textures ? MergedTablesBound(*textures) : 0) +
                              Padded(static_cast<std::int64_t>(finalCount) * WadEntrySize);
    if (size > std::numeric_limits<std::int32_t>::max()) {
        FatalError("Too big WADs");
    }
    // Each entry's data comes from the WAD its start's mark names.
    MemBlock<WadCopiedEntry> copied = MemAllocBlock<WadCopiedEntry>(std::max(count, 1));
    copied.count = count;
    for (std::int32_t i = 0; i < count; ++i) {
        const WadEntry& entry = dir[i];
        WadCopiedEntry& out = copied[i];
        out.source = IsForeign(entry) ? &main : &pwad;
        out.start = UnmarkedStart(entry);
        out.size = entry.size;
        std::memcpy(out.name, entry.name, NameLength);
    }
    std::vector<WadMadeEntry> made;
    if (textures) {
        made = MergedTables(*textures);
    }
    WadCreateCopy(outputPath, WadKindPwad, copied, made);
    textures.reset();
    WadClose(main);
    WadClose(pwad);
    Print("Addition of Sprites and Floors is complete\n");
}
