/*
 * Keeps two global texture tables, for TEXTURE1 and TEXTURE2, which TexturesParse or TextureAdd
 * with TexturePatchAdd fill and TexturesWrite turns back into a TEXTURE entry for the selected
 * table. Each table keeps all its patch references in one flat vector, in texture order, so every
 * reader walks the textures and advances a running offset by each texture's patchCount. A replaced
 * or dropped texture keeps its slot with a cleared name, so that offset stays aligned. Each call
 * but TexturesReset needs TexturesInit or a live TexturesScope first, and patch numbers are
 * positions in the patch-name index.
 */
#include "merge/textures.h"

#include "base/byte_order.h"
#include "base/messages.h"
#include "base/names.h"
#include "base/warning_summary.h"
#include "pnames/patch_names.h"
#include "wad/wad_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Raised by TexturesWrite for each texture it drops because it has no patch references.
constexpr WarningKind EmptyTextures = {"empty textures ignored"};
// The game stops on a texture whose patch it cannot find.
constexpr WarningKind TexturesMissingPatches = {"textures use patches neither WAD holds"};

// patchCount is how many entries of the table's patches vector belong to this texture; it grows
// only through TexturePatchAdd.
struct TextureDef {
    char name[NameLength]; // a first byte of NUL marks a replaced or dropped texture
    std::int16_t width;
    std::int16_t height;
    std::int16_t patchCount;
};

struct PatchRef {
    std::int16_t patch;
    std::int16_t x;
    std::int16_t y;
};

struct TextureTable {
    std::vector<TextureDef> textures;
    std::vector<PatchRef> patches; // each texture's references follow the previous ones
    // The index of the texture TexturePatchAdd adds to: -1 until TextureAdd first adds to this
    // table, then always its last texture.
    std::int32_t current = -1;
};

// TEXTURE1's table and TEXTURE2's; the game reads them as one list, in that order.
struct TextureTables {
    // Indexed by the TextureList value, 0 or 1.
    TextureTable lists[2];
    TextureList selected = TextureList::First;
    bool loaded = false;
};

// The single state for the whole run, shared by every function in this file.
TextureTables tables;

void RequireLoaded() {
    if (!tables.loaded) {
        InternalBug("TXUok");
    }
}

TextureTable& Selected() {
    return tables.lists[static_cast<int>(tables.selected)];
}

bool Live(const TextureDef& texture) {
    return texture.name[0] != '\0';
}

// The number of PNAMES names that patch references may use.
std::int32_t ReferenceCount(const unsigned char* pnames, std::int32_t pnamesSize) {
    // Without PNAMES data, references are positions in the loaded patch-name index, so its current
    // size is the limit. With data, the entry's own count applies once its names are known to fit:
    // with pnamesSize 20, a count of 2 needs 4 + 16 = 20 bytes and passes, while 3 needs 28 and
    // stops. The count is 64-bit, so 8 * count cannot overflow.
    std::int64_t count = PnamesCount();
    if (pnamesSize > 0) {
        if (pnamesSize < 4) {
            FatalError("Bad PNAMES format");
        }
        count = PeekInt32(pnames);
        if (4 + 8 * count > pnamesSize) {
            FatalError("Bad PNAMES format");
        }
    }
    // Also rejects a negative count read from the entry.
    if (count < 0 || count > PnamesMaxCount) {
        FatalError("Bad PNAMES entry");
    }
    return static_cast<std::int32_t>(count);
}

void ParsePatchRef(const unsigned char* ref, std::int32_t referenceCount,
                   const unsigned char* pnames, std::int32_t pnamesSize) {
    // A reference record holds x at byte 0, y at 2 and the patch number at 4.
    const std::int16_t x = PeekInt16(ref);
    const std::int16_t y = PeekInt16(ref + 2);
    std::int16_t patch = PeekInt16(ref + 4);
    if (x < -TextureMaxOrigin || x > TextureMaxOrigin) {
        FatalError("Bad Patch X offset");
    }
    if (y < -TextureMaxOrigin || y > TextureMaxOrigin) {
        FatalError("Bad Patch Y offset");
    }
    if (patch < 0 || patch >= referenceCount) {
        FatalError("Bad Patch index");
    }
    // The number was checked against the entry's count, so its name lies inside the data.
    // PnamesAdd returns that name's merged position, adding the name if it is new.
    if (pnamesSize > 0) {
        patch = static_cast<std::int16_t>(
            PnamesAdd(reinterpret_cast<const char*>(pnames + 4 + 8 * patch)));
    }
    TexturePatchAdd(patch, x, y);
}

} // namespace

void TexturesInit() {
    // Drops both tables and selects TEXTURE1.
    tables = TextureTables{};
    for (TextureTable& table : tables.lists) {
        table.textures.reserve(64);
        table.patches.reserve(128);
    }
    tables.loaded = true;
}

void TexturesParse(const void* textureData, std::int32_t textureSize, const void* pnamesData,
                   std::int32_t pnamesSize) {
    RequireLoaded();
    const auto* data = static_cast<const unsigned char*>(textureData);
    const auto* pnames = static_cast<const unsigned char*>(pnamesData);
    const std::int32_t referenceCount = ReferenceCount(pnames, pnamesSize);

    // The count and the offset table must lie inside the entry before they are read.
    if (textureSize < 4) {
        FatalError("TEXTURE entry too small");
    }
    const std::int32_t count = PeekInt32(data);
    if (count < 0) {
        FatalError("Bad TEXTURE entry");
    }
    if (count > TexturesMaxCount) {
        FatalError("Too many TEXTUREs");
    }
    // Example: 3 textures need 4 + 12 = 16 bytes for the count and offsets.
    if (4 + 4 * count > textureSize) {
        FatalError("TEXTURE entry too small");
    }
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t offset = PeekInt32(data + 4 + 4 * i);
        if (offset < 0) {
            FatalError("Bad TEXTURE entry");
        }
        // In 64 bits, so a large offset cannot wrap past the check.
        if (static_cast<std::int64_t>(offset) + TextureRecordSize > textureSize) {
            FatalError("TEXTURE entry too small");
        }
        const unsigned char* record = data + offset;
        char name[NameLength];
        NormalizeName(name, reinterpret_cast<const char*>(record));
        const std::int16_t width = PeekInt16(record + 12);
        const std::int16_t height = PeekInt16(record + 14);
        // Read unsigned, so a negative count such as -1 becomes 65535 and fails the patch limit.
        const auto patchCount = static_cast<std::uint16_t>(PeekInt16(record + 20));
        if (width < 0 || width > TextureMaxSize) {
            FatalError("texture width out of bound");
        }
        if (height < 0 || height > TextureMaxSize) {
            FatalError("texture height out of bound");
        }
        if (patchCount > TextureMaxPatches) {
            FatalError("Too many patches in texture");
        }
        // Makes this texture current, so the ParsePatchRef calls below attach their references to
        // it.
        TextureAdd(name, width, height);
        // Example: offset 100 with 3 references needs 100 + 22 + 30 = 152 bytes.
        if (static_cast<std::int64_t>(offset) + TextureRecordSize +
                TexturePatchRefSize * patchCount >
            textureSize) {
            FatalError("TEXTURE entry too small");
        }
        for (std::int32_t j = 0; j < patchCount; ++j) {
            ParsePatchRef(record + TextureRecordSize + TexturePatchRefSize * j, referenceCount,
                          pnames, pnamesSize);
        }
    }
}

void TextureAdd(const char* name, std::int16_t width, std::int16_t height) {
    RequireLoaded();
    TextureDef added{};
    NormalizeName(added.name, name);
    added.width = width;
    added.height = height;
    added.patchCount = 0;
    // The game takes the first texture of a name in either list, so a new
    // definition ends the earlier ones in both.
    for (TextureTable& list : tables.lists) {
        for (TextureDef& earlier : list.textures) {
            if (std::memcmp(earlier.name, added.name, NameLength) == 0) {
                Say(3, "Warning: Texture %.8s is redefined\n", earlier.name);
                // The slot stays, with its references, so later textures still find theirs at the
                // same offset.
                earlier.name[0] = '\0';
            }
        }
    }
    TextureTable& table = Selected();
    table.textures.push_back(added);
    // The new texture is always last, so the references TexturePatchAdd appends stay contiguous
    // for it.
    table.current = static_cast<std::int32_t>(table.textures.size()) - 1;
}

void TexturePatchAdd(std::int16_t patch, std::int16_t x, std::int16_t y) {
    RequireLoaded();
    TextureTable& table = Selected();
    if (table.current < 0) {
        InternalBug("TXUTxC");
    }
    char checked[NameLength];
    // PnamesGet stops the program on a position outside the index, so only known patch numbers are
    // stored.
    PnamesGet(checked, patch);
    ++table.textures[static_cast<std::size_t>(table.current)].patchCount;
    table.patches.push_back(PatchRef{patch, x, y});
}

std::int32_t TexturesWrite(WadFile& output) {
    RequireLoaded();
    TextureTable& table = Selected();
    std::int32_t live = 0;
    for (TextureDef& texture : table.textures) {
        // The name is cleared here, so TexturesWarnMissingPatches and the size functions also
        // treat the texture as dropped from now on.
        if (texture.patchCount < 1) {
            WarnEach(EmptyTextures, texture.name, "Ignored empty texture %.8s", texture.name);
            texture.name[0] = '\0';
        }
        if (Live(texture)) {
            ++live;
        }
    }
    WadWriteInt32(output, live);
    // Offsets count from the entry's start, the count's position. Example: count at 1000 with 2
    // live textures: table at 1004 to 1011, first record at 1012, stored as offset 12.
    const std::int32_t offsetTable = WadGetWritePos(output);
    const std::int32_t entryStart = offsetTable - 4;
    for (std::int32_t i = 0; i < live; ++i) {
        // Placeholders, each overwritten below once its record's position is known.
        WadWriteInt32(output, -1);
    }
    std::int32_t written = 0;
    // The start of the current texture's references in the flat vector.
    std::size_t first = 0;
    for (const TextureDef& texture : table.textures) {
        const auto patchCount = static_cast<std::size_t>(texture.patchCount);
        if (Live(texture)) {
            if (written >= live) {
                InternalBug("TxuRT");
            }
            WadWriteInt32At(output, offsetTable + 4 * written, output.writePos - entryStart);
            std::vector<unsigned char> bytes(
                static_cast<std::size_t>(TextureRecordSize + TexturePatchRefSize * patchCount), 0);
            NormalizeName(reinterpret_cast<char*>(bytes.data()), texture.name);
            PokeInt16(bytes.data() + 12, texture.width);
            PokeInt16(bytes.data() + 14, texture.height);
            PokeInt16(bytes.data() + 20, texture.patchCount);
            for (std::size_t j = 0; j < patchCount; ++j) {
                if (first + j >= table.patches.size()) {
                    InternalBug("TxuP>D");
                }
                const PatchRef& ref = table.patches[first + j];
                unsigned char* out = bytes.data() + TextureRecordSize + TexturePatchRefSize * j;
                PokeInt16(out, ref.x);
                PokeInt16(out + 2, ref.y);
                PokeInt16(out + 4, ref.patch);
                PokeInt16(out + 6, 1);
                PokeInt16(out + 8, 0);
            }
            WadWriteBytes(output, bytes.data(), static_cast<std::int32_t>(bytes.size()));
            ++written;
        }
        // Advances past dropped textures too, keeping the offset aligned.
        first += patchCount;
    }
    // Bytes written from the count on.
    return output.writePos - entryStart;
}

std::int32_t TexturesAdded() {
    RequireLoaded();
    const TextureTable& table = Selected();
    return static_cast<std::int32_t>(table.textures.size());
}

std::int32_t TexturesWarnMissingPatches(std::int32_t from,
                                        const std::function<bool(const char* patch)>& present) {
    RequireLoaded();
    const TextureTable& table = Selected();
    std::int32_t missing = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < table.textures.size(); ++i) {
        const TextureDef& texture = table.textures[i];
        const auto patchCount = static_cast<std::size_t>(texture.patchCount);
        // Textures before `from` came from earlier data and are not checked again.
        const bool checked = Live(texture) && static_cast<std::int64_t>(i) >= from;
        for (std::size_t j = 0; checked && j < patchCount; ++j) {
            // One byte more than a name and zeroed, so the name is terminated for `present` and
            // %s.
            char patch[NameLength + 1] = {};
            PnamesGet(patch, table.patches[first + j].patch);
            if (!present(patch)) {
                WarnEach(TexturesMissingPatches, texture.name,
                         "Texture %.8s uses patch %s, which neither WAD holds", texture.name,
                         patch);
                ++missing;
            }
        }
        first += patchCount;
    }
    return missing;
}

std::int32_t TexturesWriteSize() {
    RequireLoaded();
    // As TexturesWrite counts: a texture without patches is not written.
    std::int64_t size = 4;
    for (const TextureDef& texture : Selected().textures) {
        if (Live(texture) && texture.patchCount >= 1) {
            // Example: one live texture with 2 references adds 4 + 22 + 20 = 46, for 50 in all.
            size += 4 + TextureRecordSize +
                    TexturePatchRefSize * static_cast<std::int64_t>(texture.patchCount);
        }
    }
    // Capped at the largest 32-bit value.
    return static_cast<std::int32_t>(std::min<std::int64_t>(size, 0x7FFFFFFF));
}

std::int64_t TexturesWriteBound() {
    RequireLoaded();
    const TextureTable& table = Selected();
    std::int64_t bound = 4;
    // Counts every texture, dropped and replaced ones too, so the bound is never below
    // TexturesWriteSize.
    for (const TextureDef& texture : table.textures) {
        bound += 4 + TextureRecordSize +
                 TexturePatchRefSize * static_cast<std::int64_t>(texture.patchCount);
    }
    return bound;
}

void TexturesFree() {
    RequireLoaded();
    TexturesReset();
}

void TexturesReset() {
    // Also marks the tables unloaded, so a later RequireLoaded stops.
    tables = TextureTables{};
}

void TexturesSelect(TextureList list) {
    RequireLoaded();
    tables.selected = list;
}

TexturesScope::TexturesScope() {
    // Only one scope may exist at a time.
    if (tables.loaded) {
        InternalBug("TXUtwo");
    }
    TexturesInit();
}

TexturesScope::~TexturesScope() {
    TexturesReset();
}
