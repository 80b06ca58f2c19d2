/*
 * Encodes little-endian integers and 8-byte names into byte vectors, and assembles test lumps and
 * whole WAD images from them. The Put helpers write in place through at(), so an offset past the
 * end throws instead of growing the vector. The Append helpers grow the vector first, then Put
 * into the new tail. BuildWadBytes lays out the header, each entry's data, the directory and the
 * tail, and optional values can override the counts and offsets it would compute. The lump
 * builders produce PNAMES, TEXTURE, picture and music data in the layouts the tests feed to the
 * loaders.
 */
#include "tests/wad_builder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

void PutInt16(Bytes& bytes, std::size_t offset, std::int16_t value) {
    // The value is stored low byte first. Casting to unsigned keeps the shifts well defined for
    // negative values, so -1 gives FF FF.
    const auto v = static_cast<std::uint16_t>(value);
    bytes.at(offset) = static_cast<std::uint8_t>(v);
    bytes.at(offset + 1) = static_cast<std::uint8_t>(v >> 8);
}

void PutInt32(Bytes& bytes, std::size_t offset, std::int32_t value) {
    // The same cast and byte order as PutInt16 apply, so -1 gives four FF bytes.
    const auto v = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) {
        bytes.at(offset + i) = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

void AppendInt16(Bytes& bytes, std::int16_t value) {
    bytes.resize(bytes.size() + 2);
    PutInt16(bytes, bytes.size() - 2, value);
}

void AppendInt32(Bytes& bytes, std::int32_t value) {
    bytes.resize(bytes.size() + 4);
    PutInt32(bytes, bytes.size() - 4, value);
}

void AppendName(Bytes& bytes, const std::string& name) {
    for (std::size_t i = 0; i < 8; ++i) {
        // Names longer than 8 characters are cut, and shorter ones are NUL-padded, so an
        // 8-character name carries no terminator.
        bytes.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
    }
}

std::int32_t GetInt32(const Bytes& bytes, std::size_t offset) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        v |= static_cast<std::uint32_t>(bytes.at(offset + i)) << (8 * i);
    }
    return static_cast<std::int32_t>(v);
}

std::int16_t GetInt16(const Bytes& bytes, std::size_t offset) {
    // The two bytes are combined as an int, then narrowed; for example, 00 80 gives 0x8000, which
    // becomes -32768.
    return static_cast<std::int16_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8));
}

Bytes BuildWadBytes(const TestWad& wad) {
    Bytes bytes(wad.identification.begin(), wad.identification.end());
    // Reserves the 12-byte header. The count and directory offset are written last, once the data
    // size is known.
    bytes.resize(12, 0);
    std::vector<std::int32_t> starts;
    for (const TestEntry& entry : wad.entries) {
        starts.push_back(static_cast<std::int32_t>(bytes.size()));
        bytes.insert(bytes.end(), entry.data.begin(), entry.data.end());
    }
    const auto dirOffset = static_cast<std::int32_t>(bytes.size());
    for (std::size_t i = 0; i < wad.entries.size(); ++i) {
        const TestEntry& entry = wad.entries[i];
        // An entry with no data gets start 0 rather than the current position, unless start is
        // overridden.
        AppendInt32(bytes, entry.start.value_or(entry.data.empty() ? 0 : starts[i]));
        AppendInt32(bytes, entry.size.value_or(static_cast<std::int32_t>(entry.data.size())));
        AppendName(bytes, entry.name);
    }
    // The tail follows the directory and does not change the directory offset computed above.
    bytes.insert(bytes.end(), wad.tail.begin(), wad.tail.end());
    PutInt32(bytes, 4, wad.headerCount.value_or(static_cast<std::int32_t>(wad.entries.size())));
    PutInt32(bytes, 8, wad.headerDirOffset.value_or(dirOffset));
    return bytes;
}

TestEntry Marker(const std::string& name) {
    return TestEntry{name, {}, {}, {}};
}

TestEntry Filled(const std::string& name, std::int32_t size, std::uint8_t fill) {
    return TestEntry{name, Bytes(static_cast<std::size_t>(size), fill), {}, {}};
}

TestEntry WithData(const std::string& name, Bytes data) {
    return TestEntry{name, std::move(data), {}, {}};
}

Bytes PictureData(std::int16_t width, std::int16_t height, std::int16_t left, std::int16_t top) {
    Bytes bytes;
    AppendInt16(bytes, width);
    AppendInt16(bytes, height);
    AppendInt16(bytes, left);
    AppendInt16(bytes, top);
    // Column offsets begin after the 8-byte header and the 4-byte offset of each column. Column x
    // is one 0xFF byte at columnsStart + x, so width 2 gives offsets 16 and 17.
    const std::int32_t columnsStart = 8 + 4 * width;
    for (std::int32_t x = 0; x < width; ++x) {
        AppendInt32(bytes, columnsStart + x);
    }
    // Each column is an empty post list: the end mark alone.
    bytes.insert(bytes.end(), static_cast<std::size_t>(width), 0xFF);
    return bytes;
}

Bytes MusicData() {
    // The signature, then zeros up to 32 bytes. (Made at full size and then
    // written over: growing a four-byte vector draws a false -Warray-bounds
    // from GCC 12 at -O3.)
    Bytes bytes(32, 0);
    const char signature[] = {'M', 'U', 'S', 0x1A};
    std::copy(std::begin(signature), std::end(signature), bytes.begin());
    return bytes;
}

Bytes PnamesData(const std::vector<std::string>& names) {
    Bytes bytes;
    AppendInt32(bytes, static_cast<std::int32_t>(names.size()));
    for (const std::string& name : names) {
        AppendName(bytes, name);
    }
    return bytes;
}

Bytes TextureData(const std::vector<TestTexture>& textures) {
    Bytes bytes;
    AppendInt32(bytes, static_cast<std::int32_t>(textures.size()));
    const std::size_t table = bytes.size();
    // The offset table is reserved first, and each slot is filled with the record's start as that
    // record is appended, so records follow the table in order.
    bytes.resize(bytes.size() + 4 * textures.size());
    for (std::size_t i = 0; i < textures.size(); ++i) {
        const TestTexture& texture = textures[i];
        PutInt32(bytes, table + 4 * i, static_cast<std::int32_t>(bytes.size()));
        AppendName(bytes, texture.name);
        AppendInt32(bytes, texture.masked);
        AppendInt16(bytes, texture.width);
        AppendInt16(bytes, texture.height);
        AppendInt32(bytes, texture.columnDirectory);
        AppendInt16(bytes, static_cast<std::int16_t>(texture.patches.size()));
        for (const TestPatchRef& patch : texture.patches) {
            AppendInt16(bytes, patch.x);
            AppendInt16(bytes, patch.y);
            AppendInt16(bytes, patch.patch);
            // stepDir and colormap are set once per texture and repeated in every patch ref.
            AppendInt16(bytes, texture.stepDir);
            AppendInt16(bytes, texture.colormap);
        }
    }
    return bytes;
}
