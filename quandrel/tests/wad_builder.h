#pragma once
// Small WAD files built in code for the preview tests.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct WadLump {
    std::string name;
    std::vector<uint8_t> data;
};

// An IWAD of the lumps in order: header, data, then the directory.
std::vector<uint8_t> BuildWad(const std::vector<WadLump>& lumps);

void PutLe16(std::vector<uint8_t>& out, int value);
void PutLe32(std::vector<uint8_t>& out, int64_t value);

// A sound lump: format 3, rate, count (as stored), then the samples.
std::vector<uint8_t> SoundLump(int rate, uint32_t count, const std::vector<uint8_t>& samples);

// The path of Freedoom's second game's WAD.
std::filesystem::path FreedoomWad();
