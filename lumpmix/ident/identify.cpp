#include "ident/identify.h"

#include "base/memory.h"
#include "base/messages.h"
#include "base/names.h"
#include "ident/picture.h"
#include "pnames/patch_names.h"
#include "wad/wad_file.h"

#include <cstring>

namespace {

constexpr const char* RawLumpNames[] = {"PLAYPAL", "COLORMAP", "ENDOOM", "ENDTEXT",
                                        "DEMO1",   "DEMO2",    "DEMO3",  "LOADING",
                                        "DMXGUS",  "GENMIDI",  "TINTTAB"};
constexpr const char* FlatRangeMarkers[] = {"F1_START", "F1_END",   "F2_START",
                                            "F2_END",   "F3_START", "F3_END"};
constexpr const char* PatchRangeMarkers[] = {"P1_START", "P2_START", "P3_START",
                                             "P1_END",   "P2_END",   "P3_END"};
constexpr const char* LevelLumpNames[] = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES",
                                          "SEGS",   "SSECTORS", "NODES",    "SECTORS",
                                          "REJECT", "BLOCKMAP", "BEHAVIOR", "SCRIPTS"};
constexpr const char* FontLumpNames[] = {"FONTA_S", "FONTA_E", "FONTB_S", "FONTB_E"};
constexpr const char* GraphicPrefixes[] = {"FONT", "WI", "M_", "ST"};
constexpr std::int32_t FlatSize = 4096;
constexpr std::int32_t FlatSizeWithExtra = 4160;

struct Identification {
    WadFile& wad;
    EntryKinds& kinds;
    bool patchWad; // a PWAD: check the data where the name could mislead
    // The wall patch range between its markers, -1 when there is none. Its
    // entries become wall patches whatever kind they had.
    std::int32_t patchStart;
    std::int32_t patchEnd;
};

const WadEntry& Entry(const Identification& id, std::int32_t i) {
    return id.wad.dir[i];
}

bool Unidentified(const Identification& id, std::int32_t i) {
    return id.kinds[i] == KindUnidentified;
}

bool HasPrefix(const WadEntry& entry, const char* prefix) {
    return std::strncmp(entry.name, prefix, std::strlen(prefix)) == 0;
}

void KindByName(Identification& id, const char* name, EntryKind kind) {
    const std::int32_t i = WadFindEntry(id.wad, name);
    if (i >= 0 && Unidentified(id, i)) {
        id.kinds[i] = kind;
    }
}

// The first entry named `name`, or else the first named `alternative`, or -1.
std::int32_t FindEither(const WadFile& wad, const char* name, const char* alternative) {
    const std::int32_t i = WadFindEntry(wad, name);
    return i >= 0 ? i : WadFindEntry(wad, alternative);
}

// The two 16-bit values at the start of the entry's data.
void ReadLeadingValues(WadFile& wad, const WadEntry& entry, std::int16_t& first,
                       std::int16_t& second) {
    WadSeek(wad, entry.start);
    first = WadReadInt16(wad);
    second = WadReadInt16(wad);
}

// Between an existing start marker and the end marker, every entry that
// `fits` takes `kind`, whatever kind it had.
template <typename Fits>
void MarkRange(Identification& id, std::int32_t start, std::int32_t end, EntryKind kind,
               Fits fits) {
    id.kinds[start] = KindMarker;
    for (std::int32_t i = start + 1; i < end; ++i) {
        if (fits(Entry(id, i))) {
            id.kinds[i] = kind;
        }
    }
}

void IdentifySprites(Identification& id) {
    const std::int32_t end = FindEither(id.wad, "S_END", "SS_END");
    if (end < 0) {
        return;
    }
    id.kinds[end] = KindMarker;
    const std::int32_t start = FindEither(id.wad, "S_START", "SS_START");
    if (start >= 0) {
        MarkRange(id, start, end, KindSprite, [](const WadEntry& e) { return e.size > 8; });
        return;
    }
    // Without a start marker the sprites are the run of entries just before the end.
    for (std::int32_t i = end - 1; i >= 1; --i) {
        if (!Unidentified(id, i) || Entry(id, i).size < 8 ||
            (id.patchWad && LooksLikePicture(id.wad, Entry(id, i)) != KindGraphic)) {
            break;
        }
        id.kinds[i] = KindSprite;
    }
}

bool IsFlatSize(const WadEntry& entry) {
    return entry.size == FlatSize || entry.size == FlatSizeWithExtra;
}

void IdentifyFlats(Identification& id) {
    const std::int32_t end = FindEither(id.wad, "F_END", "FF_END");
    if (end < 0) {
        return;
    }
    id.kinds[end] = KindMarker;
    const std::int32_t start = FindEither(id.wad, "F_START", "FF_START");
    for (const char* marker : FlatRangeMarkers) {
        KindByName(id, marker, KindMarker);
    }
    KindByName(id, "F_SKY1", KindFlat);
    if (start >= 0) {
        MarkRange(id, start, end, KindFlat, IsFlatSize);
        return;
    }
    for (std::int32_t i = end - 1; i >= 1; --i) {
        const EntryKind kind = id.kinds[i];
        if (kind != KindUnidentified && kind != KindMarker && kind != KindFlat) {
            break;
        }
        if (IsFlatSize(Entry(id, i))) {
            id.kinds[i] = KindFlat;
        }
    }
}

bool IsDigit(char c, char low, char high) {
    return c >= low && c <= high;
}

// The level code of a level header name, or 0 when the name is none.
EntryKind LevelHeaderCode(const char* name) {
    if (name[0] == 'E' && IsDigit(name[1], '1', '4') && name[2] == 'M' &&
        IsDigit(name[3], '1', '9') && name[4] == '\0') {
        return static_cast<EntryKind>(KindLevelEpisode + (name[1] - '0') * 16 + (name[3] - '0'));
    }
    if (std::strncmp(name, "MAP", 3) == 0 && IsDigit(name[3], '0', '9') &&
        IsDigit(name[4], '0', '9')) {
        return static_cast<EntryKind>(KindLevelMap + (name[3] - '0') * 10 + (name[4] - '0'));
    }
    return 0;
}

bool NameIs(const char* name, const char* wanted) {
    return std::strncmp(name, wanted, NameLength) == 0;
}

// The index of ENDMAP when the level whose header is at `header` is in the
// text format and its entries are still unidentified; else -1.
std::int32_t TextLevelEnd(const Identification& id, std::int32_t header) {
    if (header + 1 >= id.wad.entryCount || !IsTextLevelStart(Entry(id, header + 1).name)) {
        return -1;
    }
    for (std::int32_t j = header + 1; j < id.wad.entryCount && Unidentified(id, j); ++j) {
        if (IsTextLevelEnd(Entry(id, j).name)) {
            return j;
        }
    }
    return -1;
}

void IdentifyLevels(Identification& id) {
    std::int32_t left = 0;
    EntryKind level = 0;
    for (std::int32_t i = 0; i < id.wad.entryCount; ++i) {
        if (!Unidentified(id, i)) {
            continue;
        }
        char name[NameLength + 1] = {};
        NormalizeName(name, Entry(id, i).name);
        if (const EntryKind code = LevelHeaderCode(name); code != 0) {
            id.kinds[i] = code;
            level = code;
            left = LevelLumpCount;
            const std::int32_t end = TextLevelEnd(id, i);
            if (end > i) {
                for (std::int32_t j = i + 1; j <= end; ++j) {
                    id.kinds[j] = code;
                }
                i = end;
                left = 0;
            }
        } else if (left > 0) {
            // A level owns at most ten lumps, in any order; any other name ends it.
            if (IsLevelLumpName(name)) {
                id.kinds[i] = level;
                --left;
            } else {
                left = 0;
            }
        }
    }
}

// Whether data beginning with these four bytes is music that the game or
// today's engines play: MUS, standard MIDI, Ogg, or MP3 (behind an ID3 tag or
// from its first frame).
bool LooksLikeMusic(const std::uint8_t* head) {
    constexpr const char* Signatures[] = {"MUS\x1A", "MThd", "OggS", "ID3"};
    for (const char* signature : Signatures) {
        if (std::memcmp(head, signature, std::strlen(signature)) == 0) {
            return true;
        }
    }
    return head[0] == 0xFF && (head[1] & 0xE0) == 0xE0; // an MPEG audio frame
}

void IdentifyMusic(Identification& id) {
    for (std::int32_t i = 0; i < id.wad.entryCount; ++i) {
        const WadEntry& entry = Entry(id, i);
        if (!Unidentified(id, i) || entry.size <= 8 ||
            !(HasPrefix(entry, "D_") || HasPrefix(entry, "MUS_"))) {
            continue;
        }
        if (id.patchWad) {
            std::uint8_t head[4] = {};
            WadSeek(id.wad, entry.start);
            WadReadBytes(id.wad, head, sizeof head);
            if (!LooksLikeMusic(head)) {
                continue;
            }
        }
        id.kinds[i] = KindMusic;
    }
}

void IdentifyPcSounds(Identification& id) {
    for (std::int32_t i = 0; i < id.wad.entryCount; ++i) {
        const WadEntry& entry = Entry(id, i);
        if (!Unidentified(id, i) || entry.size <= 4 || !HasPrefix(entry, "DP")) {
            continue;
        }
        WadSeek(id.wad, entry.start);
        if (WadReadInt16(id.wad) == 0) {
            id.kinds[i] = KindSoundPc;
        }
    }
}

// Whether the entry's kind is taken by the wall patch range in the end,
// whatever the data: such data is never read for a kind it would lose.
bool InPatchRange(const Identification& id, std::int32_t i) {
    return id.patchStart >= 0 && i >= id.patchStart && i <= id.patchEnd;
}

// Whether the entry's first bytes are all text (printable characters, tabs,
// line ends, and the bytes of UTF-8): a script or a definition named like a
// sound (DSDAHUD). A sound begins with its format number, a 3 and a NUL.
bool LooksLikeText(WadFile& wad, const WadEntry& entry) {
    std::uint8_t head[256];
    const std::int32_t length = entry.size < 256 ? entry.size : 256;
    WadSeek(wad, entry.start);
    WadReadBytes(wad, head, length);
    for (std::int32_t i = 0; i < length; ++i) {
        const std::uint8_t byte = head[i];
        const bool control = byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
        if (control || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

void IdentifyWaveSounds(Identification& id) {
    for (std::int32_t i = 0; i < id.wad.entryCount; ++i) {
        const WadEntry& entry = Entry(id, i);
        if (!Unidentified(id, i) || entry.size <= 8 || InPatchRange(id, i)) {
            continue;
        }
        if (HasPrefix(entry, "DS")) {
            if (!LooksLikeText(id.wad, entry)) {
                id.kinds[i] = KindSoundWave;
            }
            continue;
        }
        std::int16_t format = 0;
        std::int16_t rate = 0;
        ReadLeadingValues(id.wad, entry, format, rate);
        if (format == 3 && rate == 11025) {
            id.kinds[i] = KindSoundWave;
        }
    }
}

void IdentifyPatchesByName(Identification& id, const void* pnamesData, std::int32_t pnamesSize) {
    // A PWAD with a PNAMES of its own is read against it.
    MemBlock<std::uint8_t> own;
    if (const std::int32_t index = WadFindEntry(id.wad, "PNAMES"); index >= 0) {
        own = WadReadEntry(id.wad, index);
        pnamesData = own.data.get();
        pnamesSize = own.count;
    }
    const PnamesScope names(pnamesData, pnamesSize);
    for (std::int32_t i = 0; i < id.wad.entryCount; ++i) {
        const WadEntry& entry = Entry(id, i);
        if (Unidentified(id, i) && entry.size > 8 && PnamesFind(entry.name) >= 0 &&
            LooksLikePicture(id.wad, entry) == KindGraphic) {
            id.kinds[i] = KindPatch;
        }
    }
}

void IdentifyTextures(Identification& id, const void* pnamesData, std::int32_t pnamesSize) {
    KindByName(id, "TEXTURE1", KindTexture1);
    KindByName(id, "TEXTURE2", KindTexture2);
    KindByName(id, "PNAMES", KindPatchNames);
    if (const std::int32_t end = id.patchEnd; end >= 0) {
        id.kinds[end] = KindMarker;
        for (const char* marker : PatchRangeMarkers) {
            KindByName(id, marker, KindMarker);
        }
        if (id.patchStart >= 0) {
            MarkRange(id, id.patchStart, end, KindPatch,
                      [](const WadEntry& e) { return e.size > 8; });
        }
    }
    if (id.patchWad) {
        IdentifyPatchesByName(id, pnamesData, pnamesSize);
    }
}

void IdentifyGraphics(Identification& id) {
    KindByName(id, "TITLEPIC", KindGraphic);
    for (const char* font : FontLumpNames) {
        KindByName(id, font, KindLump);
    }
    for (std::int32_t i = 0; i < id.wad.entryCount; ++i) {
        const WadEntry& entry = Entry(id, i);
        if (!Unidentified(id, i) || entry.size <= 8) {
            continue;
        }
        EntryKind kind = KindUnidentified;
        for (const char* prefix : GraphicPrefixes) {
            if (HasPrefix(entry, prefix)) {
                kind = KindGraphic;
            }
        }
        id.kinds[i] = kind != KindUnidentified ? kind : LooksLikePicture(id.wad, entry);
    }
}

EntryKinds Identify(WadFile& wad, const void* pnamesData, std::int32_t pnamesSize, bool patchWad) {
    Say(2, patchWad ? "PWAD entry identification..." : "IWAD entry identification...");
    if (wad.mode != WadModeRead) {
        InternalBug(patchWad ? "IdnOeP" : "IdnOeI");
    }
    EntryKinds kinds = MemAllocBlock<EntryKind>(wad.entryCount);
    for (std::int32_t i = 0; i < wad.entryCount; ++i) {
        kinds[i] = KindUnidentified;
    }
    Identification id{wad, kinds, patchWad, -1, -1};
    id.patchEnd = FindEither(wad, "P_END", "PP_END");
    if (id.patchEnd >= 0) {
        id.patchStart = FindEither(wad, "P_START", "PP_START");
    }
    for (const char* name : RawLumpNames) {
        KindByName(id, name, KindLump);
    }
    IdentifySprites(id);
    IdentifyFlats(id);
    IdentifyLevels(id);
    IdentifyMusic(id);
    if (patchWad) {
        IdentifyPcSounds(id);
    }
    IdentifyWaveSounds(id);
    IdentifyTextures(id, pnamesData, pnamesSize);
    IdentifyGraphics(id);
    Say(2, "done\n");
    return kinds;
}

} // namespace

bool IsLevelLumpName(const char* name) {
    for (const char* lump : LevelLumpNames) {
        if (std::strncmp(name, lump, NameLength) == 0) {
            return true;
        }
    }
    return false;
}

bool IsTextLevelStart(const char* nameAfterHeader) {
    return NameIs(nameAfterHeader, "TEXTMAP");
}

bool IsTextLevelEnd(const char* name) {
    return NameIs(name, "ENDMAP");
}

EntryKinds IdentifyIwad(WadFile& wad, const void* pnamesData, std::int32_t pnamesSize) {
    return Identify(wad, pnamesData, pnamesSize, false);
}

EntryKinds IdentifyPwad(WadFile& wad, const void* pnamesData, std::int32_t pnamesSize) {
    return Identify(wad, pnamesData, pnamesSize, true);
}
