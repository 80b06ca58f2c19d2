#include "merge/merge_commands.h"

#include "base/memory.h"
#include "base/messages.h"
#include "ident/entry_lists.h"
#include "ident/identify.h"
#include "merge/data_moves.h"
#include "merge/textures.h"
#include "pnames/main_pnames.h"
#include "pnames/patch_names.h"
#include "wad/restore_info.h"
#include "wad/wad_file.h"

#include <limits>

namespace {

// What every combining command but -join starts with: both WADs open and identified.
struct Identified {
    EntryKind* mainKinds;
    EntryKind* pwadKinds;
};

Identified OpenBoth(WadFile& main, const char* mainPath, WadFile& pwad, const char* pwadPath) {
    std::int32_t pnamesSize = 0;
    void* pnames = MainWadOpenPnames(main, mainPath, pnamesSize);
    Identified kinds{};
    kinds.mainKinds = IdentifyIwad(main, pnames, pnamesSize);
    WadOpenRead(pwad, pwadPath);
    kinds.pwadKinds = IdentifyPwad(pwad, pnames, pnamesSize);
    MemRelease(pnames);
    return kinds;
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
    std::int32_t time = 0;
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

// The data of the entries of `dir` whose start has ForeignMark (or, with
// `all`, of every entry), each padded.
std::int64_t DataBound(const WadEntry* dir, std::int32_t count, bool all) {
    std::int64_t bound = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (all || IsForeign(dir[i])) {
            bound += Padded(dir[i].size);
        }
    }
    return bound;
}

// `data` is the most the change writes before its record; the directory may
// gain "_MORVIK_" and a merged TEXTURE1 and PNAMES.
InPlace PrepareInPlace(const char* path, WadFile& wad, WadEntry* dir, std::int32_t count,
                       std::int64_t data) {
    const std::int64_t appended = data + Padded(RestoreInfoSize) + (count + 3LL) * WadEntrySize;
    InPlace change;
    change.time = WadPrepareModify(path, wad, dir, count, appended, change.oldDirOffset,
                                   change.oldEntryCount, change.oldLength);
    return change;
}

void FinishInPlace(WadFile& wad, const InPlace& change, int dirKindIsMain,
                   std::int32_t internalFlag, std::int32_t internalOffset,
                   std::int32_t internalSize, const char* otherPath) {
    WriteRestoreInfo(wad, dirKindIsMain, internalFlag, change.time, change.oldDirOffset,
                     change.oldEntryCount, change.oldLength, internalOffset, internalSize,
                     otherPath);
}

// Reads a PWAD's entry by name and keeps it out of the merged directory.
void* TakeEntry(WadFile& wad, EntryKind* kinds, std::int32_t index, std::int32_t& size) {
    kinds[index] = KindMarker;
    return WadReadEntry(wad, index, size);
}

// Adds a PWAD's TEXTURE1, numbered against its own PNAMES when it has one.
void ParsePwadTextures(WadFile& wad, EntryKind* kinds, const char* path, const char* intro) {
    Say(2, intro, path);
    std::int32_t pnamesSize = 0;
    void* pnames = nullptr;
    const std::int32_t pnamesIndex = WadFindEntry(wad, "PNAMES");
    if (pnamesIndex >= 0) {
        Say(2, "  Declaring Patches from %s\n", path);
        pnames = TakeEntry(wad, kinds, pnamesIndex, pnamesSize);
    }
    std::int32_t textureSize = 0;
    void* textures = TakeEntry(wad, kinds, WadFindEntry(wad, "TEXTURE1"), textureSize);
    TexturesParse(textures, textureSize, pnames, pnamesSize);
    MemRelease(textures);
    if (pnames != nullptr) {
        MemRelease(pnames);
    }
}

// The main WAD's patch names and textures, which the PWADs' are merged into.
void LoadMainTextures(WadFile& main, const char* mainPath) {
    const std::int32_t pnamesIndex = WadFindEntry(main, "PNAMES");
    if (pnamesIndex < 0) {
        InternalBug("JnPnm");
    }
    std::int32_t size = 0;
    void* data = WadReadEntry(main, pnamesIndex, size);
    PnamesLoad(data, size);
    MemRelease(data);
    Say(2, "Merging TEXTURE1 from %s\n", mainPath);
    TexturesInit();
    const std::int32_t textureIndex = WadFindEntry(main, "TEXTURE1");
    if (textureIndex < 0) {
        FatalError("Can't find TEXTURE1 in main WAD");
    }
    data = WadReadEntry(main, textureIndex, size);
    TexturesParse(data, size, nullptr, 0);
    MemRelease(data);
}

// Writes one entry produced in memory at the end of the WAD being changed.
void AddWrittenEntry(WadFile& wad, const char* name, std::int32_t (*write)(WadFile&)) {
    WadAlign4(wad);
    const std::int32_t start = WadGetWritePos(wad);
    const std::int32_t size = write(wad);
    WadAddEntry(wad, start, size, name);
}

} // namespace

void CommandMerge(const char* mainWadPath, const char* pwadPath, SelectMask mask) {
    Say(2, "Attempting to merge IWAD %s and PWAD %s\n", mainWadPath, pwadPath);
    WadFile main;
    WadFile pwad;
    const Identified kinds = OpenBoth(main, mainWadPath, pwad, pwadPath);
    std::int32_t count = 0;
    WadEntry* dir = MergeEntryLists(count, 0, 1, mask, main, kinds.mainKinds, 0, pwad,
                                    kinds.pwadKinds, ForeignMark);
    const InPlace change = PrepareInPlace(mainWadPath, main, dir, count, Padded(pwad.maxPos));
    std::int32_t size = 0;
    const std::int32_t base = AppendWholeWad(main, pwad, size);
    FinishInPlace(main, change, 1, 1, base, size, pwadPath);
    WadClose(pwad);
    WadClose(main);
}

void CommandAppend(const char* mainWadPath, const char* pwadPath, SelectMask mask) {
    Say(2, "Appending ");
    SaySelection(mask);
    Say(2, "from IWAD %s to PWAD %s\n", mainWadPath, pwadPath);
    WadFile main;
    WadFile pwad;
    const Identified kinds = OpenBoth(main, mainWadPath, pwad, pwadPath);
    std::int32_t count = 0;
    WadEntry* dir = MergeEntryLists(count, 1, 1, mask, main, kinds.mainKinds, ForeignMark, pwad,
                                    kinds.pwadKinds, 0);
    const InPlace change = PrepareInPlace(pwadPath, pwad, dir, count, DataBound(dir, count, false));
    CopyMarkedEntries(pwad, main);
    FinishInPlace(pwad, change, 0, 0, -1, -1, mainWadPath);
    WadClose(main);
    WadClose(pwad);
}

void CommandJoin(const char* mainWadPath, const char* incompletePath, const char* otherPath,
                 SelectMask mask) {
    Say(2, "Merging PWAD %s into PWAD %s\n", otherPath, incompletePath);
    WadFile main;
    WadFile other;
    WadFile incomplete;
    std::int32_t pnamesSize = 0;
    void* pnames = MainWadOpenPnames(main, mainWadPath, pnamesSize);
    WadOpenRead(other, otherPath);
    EntryKind* otherKinds = IdentifyPwad(other, pnames, pnamesSize);
    WadOpenRead(incomplete, incompletePath);
    EntryKind* incompleteKinds = IdentifyPwad(incomplete, pnames, pnamesSize);
    MemRelease(pnames);

    const bool mergeTextures =
        WadFindEntry(other, "TEXTURE1") >= 0 && WadFindEntry(incomplete, "TEXTURE1") >= 0;
    if (mergeTextures) {
        LoadMainTextures(main, mainWadPath);
    }
    WadClose(main);
    if (mergeTextures) {
        ParsePwadTextures(incomplete, incompleteKinds, incompletePath, "  With TEXTURE1 from %s\n");
        ParsePwadTextures(other, otherKinds, otherPath, "  And TEXTURE1 from %s\n");
    }

    std::int32_t count = 0;
    WadEntry* dir = MergeEntryLists(count, 0, 0, mask, incomplete, incompleteKinds, 0, other,
                                    otherKinds, ForeignMark);
    std::int64_t data = Padded(other.maxPos);
    if (mergeTextures) {
        data += Padded(TexturesWriteBound()) + Padded(4 + 8LL * PnamesCount());
    }
    const InPlace change = PrepareInPlace(incompletePath, incomplete, dir, count, data);
    std::int32_t size = 0;
    const std::int32_t base = AppendWholeWad(incomplete, other, size);
    if (mergeTextures) {
        AddWrittenEntry(incomplete, "TEXTURE1", TexturesWrite);
        TexturesFree();
        AddWrittenEntry(incomplete, "PNAMES", PnamesWrite);
        PnamesFree();
    }
    FinishInPlace(incomplete, change, 0, 1, base, size, otherPath);
    WadClose(incomplete);
    WadClose(other);
}

void CommandAdd(const char* outputPath, const char* mainWadPath, const char* pwadPath,
                SelectMask mask) {
    Say(2, "Copying ");
    SaySelection(mask);
    Say(2, "from IWAD %s and PWAD %s\n", mainWadPath, pwadPath);
    Say(2, "Into PWAD %s\n", outputPath);
    WadFile main;
    WadFile pwad;
    const Identified kinds = OpenBoth(main, mainWadPath, pwad, pwadPath);
    // Offsets with the bit that marks the main WAD's entries could not be told apart.
    if ((static_cast<std::uint32_t>(main.maxPos) & ForeignMark) != 0 ||
        (static_cast<std::uint32_t>(pwad.maxPos) & ForeignMark) != 0) {
        InternalBug("AddExt");
    }
    std::int32_t count = 0;
    WadEntry* dir = MergeEntryLists(count, 1, 1, mask, main, kinds.mainKinds, ForeignMark, pwad,
                                    kinds.pwadKinds, 0);
    const std::int64_t size = WadHeaderSize + WadSignatureSize + DataBound(dir, count, true) +
                              Padded(static_cast<std::int64_t>(count) * WadEntrySize);
    if (size > std::numeric_limits<std::int32_t>::max()) {
        FatalError("Too big WADs");
    }
    WadFile out;
    WadCreate(out, outputPath, WadKindPwad);
    for (std::int32_t i = 0; i < count; ++i) {
        const WadEntry& entry = dir[i];
        WadAlign4(out);
        const std::int32_t start = WadGetWritePos(out);
        std::int32_t copied = 0;
        if (entry.start != 0 || entry.size != 0) {
            WadFile& source = IsForeign(entry) ? main : pwad;
            copied = WadCopyBytes(out, source, UnmarkedStart(entry), entry.size);
        }
        WadAddEntry(out, start, copied, entry.name);
    }
    MemRelease(dir);
    WadClose(main);
    WadClose(pwad);
    WadWriteDirectory(out);
    WadClose(out);
    Print("Addition of Sprites and Floors is complete\n");
}
