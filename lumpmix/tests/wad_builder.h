#pragma once
// Builds small WAD files in code for the tests: entries with names and data,
// optional hostile header and directory values.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

struct TestEntry {
    std::string name; // written as 8 bytes, NUL-padded, cut at 8
    Bytes data;
    // Directory values that differ from where the data really lies.
    std::optional<std::int32_t> start;
    std::optional<std::int32_t> size;
};

struct TestWad {
    std::string identification = "PWAD";
    std::vector<TestEntry> entries;
    std::optional<std::int32_t> headerCount;     // instead of the number of entries
    std::optional<std::int32_t> headerDirOffset; // instead of the real directory offset
    Bytes tail;                                  // bytes after the directory
};

// Header, then each entry's data in order, then the directory, then the tail.
Bytes BuildWadBytes(const TestWad& wad);

// A marker entry (no data).
TestEntry Marker(const std::string& name);
// An entry with `size` bytes of data, each byte `fill`.
TestEntry Filled(const std::string& name, std::int32_t size, std::uint8_t fill = 0x11);
TestEntry WithData(const std::string& name, Bytes data);

// A valid picture of the given size (header, column offsets, one empty post per column).
Bytes PictureData(std::int16_t width, std::int16_t height, std::int16_t left = 0,
                  std::int16_t top = 0);
// A music lump beginning with "MUS" and 0x1A.
Bytes MusicData();
// A PNAMES entry with the given names.
Bytes PnamesData(const std::vector<std::string>& names);

struct TestPatchRef {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t patch = 0;
};
struct TestTexture {
    std::string name;
    std::int16_t width = 64;
    std::int16_t height = 128;
    std::vector<TestPatchRef> patches;
    std::int32_t masked = 0;
    std::int32_t columnDirectory = 0;
    std::int16_t stepDir = 1;
    std::int16_t colormap = 0;
};
// A TEXTURE1 entry with the given textures, records in order after the offset table.
Bytes TextureData(const std::vector<TestTexture>& textures);

void PutInt16(Bytes& bytes, std::size_t offset, std::int16_t value);
void PutInt32(Bytes& bytes, std::size_t offset, std::int32_t value);
void AppendInt16(Bytes& bytes, std::int16_t value);
void AppendInt32(Bytes& bytes, std::int32_t value);
void AppendName(Bytes& bytes, const std::string& name);
std::int32_t GetInt32(const Bytes& bytes, std::size_t offset);
std::int16_t GetInt16(const Bytes& bytes, std::size_t offset);
