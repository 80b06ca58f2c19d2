/*
 * Keeps one global patch-name index: an ordered list of normalized names, whose positions are the
 * patch numbers textures use, and a hash map from each name to its first position. PnamesLoad
 * fills it from PNAMES data, PnamesAdd appends unknown names so PWAD patches get merged positions,
 * and PnamesWrite writes it back in PNAMES layout. Each call but PnamesCount and PnamesReset needs
 * a load first, which PnamesScope ties to a scope's life.
 */
#include "pnames/patch_names.h"

#include "base/byte_order.h"
#include "base/messages.h"
#include "base/names.h"
#include "wad/wad_file.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

using Name = std::array<char, NameLength>;

// A name's eight bytes as one number, the key of the lookup table.
std::uint64_t KeyOf(const Name& name) {
    // Names are normalized before they reach here, so names equal after normalizing share a key.
    std::uint64_t key = 0;
    std::memcpy(&key, name.data(), sizeof key);
    return key;
}

struct PatchIndex {
    std::vector<Name> names;
    // The first position of every name: identifying a PWAD looks up each of
    // its entries, and a PNAMES holds thousands of names.
    std::unordered_map<std::uint64_t, std::int32_t> firstAt;
    bool loaded = false;
};

PatchIndex patchIndex;

void RequireLoaded() {
    if (!patchIndex.loaded) {
        InternalBug("PNMok");
    }
}

Name Normalized(const char* name) {
    Name normalized;
    NormalizeName(normalized.data(), name);
    return normalized;
}

} // namespace

void PnamesLoad(const void* data, std::int32_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::int32_t count = 0;
    // Data of 4 bytes or fewer loads as an empty, loaded index.
    if (size > 4) {
        count = PeekInt32(bytes);
        if (count > PnamesMaxCount) {
            FatalError("Too many patches");
        }
        // A negative count would make the index unusable.
        if (count < 0) {
            FatalError("Bad PNAMES entry");
        }
        // In 64 bits, so a large count cannot wrap past the check.
        if (4 + 8 * static_cast<std::int64_t>(count) > size) {
            FatalError("Wrong size of PNAMES entry");
        }
    }
    patchIndex.names.clear();
    patchIndex.firstAt.clear();
    // The extra room is for names PnamesAdd appends later.
    patchIndex.names.reserve(static_cast<std::size_t>(count) + 64);
    patchIndex.firstAt.reserve(static_cast<std::size_t>(count) + 64);
    for (std::int32_t i = 0; i < count; ++i) {
        patchIndex.names.push_back(Normalized(reinterpret_cast<const char*>(bytes + 4 + 8 * i)));
        // emplace leaves a present key alone, so a repeated name keeps its first position: names
        // A, B, A give A position 0 and a list of 3.
        patchIndex.firstAt.emplace(KeyOf(patchIndex.names.back()), i);
    }
    patchIndex.loaded = true;
}

std::int32_t PnamesFind(const char* name) {
    RequireLoaded();
    const auto found = patchIndex.firstAt.find(KeyOf(Normalized(name)));
    return found == patchIndex.firstAt.end() ? -1 : found->second;
}

std::int32_t PnamesAdd(const char* name) {
    RequireLoaded();
    const std::int32_t found = PnamesFind(name);
    // Adding a known name returns its existing position, so each name is added once.
    if (found >= 0) {
        return found;
    }
    // Patch references are 16-bit: a merged index may not outgrow them.
    if (PnamesCount() >= PnamesMaxCount) {
        FatalError("Too many patches");
    }
    patchIndex.names.push_back(Normalized(name));
    // The new name is last, at PnamesCount() - 1.
    patchIndex.firstAt.emplace(KeyOf(patchIndex.names.back()), PnamesCount() - 1);
    return PnamesCount() - 1;
}

void PnamesGet(char* destination, std::int32_t position) {
    RequireLoaded();
    if (position < 0 || position >= PnamesCount()) {
        InternalBug("PnmGP>");
    }
    NormalizeName(destination, patchIndex.names[static_cast<std::size_t>(position)].data());
}

std::int32_t PnamesCount() {
    return static_cast<std::int32_t>(patchIndex.names.size());
}

std::int32_t PnamesWrite(WadFile& output) {
    RequireLoaded();
    WadWriteInt32(output, PnamesCount());
    for (const Name& name : patchIndex.names) {
        const Name normalized = Normalized(name.data());
        WadWriteBytes(output, normalized.data(), NameLength);
    }
    // Example: 3 names write 4 + 24 = 28 bytes.
    return 4 + 8 * PnamesCount();
}

void PnamesFree() {
    RequireLoaded();
    PnamesReset();
}

void PnamesReset() {
    // Clears the names and map and marks the index unloaded.
    patchIndex = PatchIndex{};
}

PnamesScope::PnamesScope(const void* data, std::int32_t size) {
    if (patchIndex.loaded) {
        // Only one scope may exist at a time.
        InternalBug("PNMtwo");
    }
    PnamesLoad(data, size);
}

PnamesScope::PnamesScope(const MemBlock<std::uint8_t>& data)
    : PnamesScope(data.data.get(), data.count) {}

PnamesScope::~PnamesScope() {
    PnamesReset();
}
