#pragma once

#include <array>
#include <cstdint>

// One of the four releases the editor recognises by the exact size of the
// game's executable.
struct GameVersion {
    int versionCode;
    const char* game;
    std::int64_t exeSize;
    int profileIndex;
    std::uint8_t releaseByte;   // written into patch files
    const char* settingsName;   // shown on the settings screen
    const char* defaultPatch;   // the unedited tables, used by the merge
    const char* startupMessage; // printed once the size is recognised
};

inline constexpr int GameVersionCount = 4;

extern const std::array<GameVersion, GameVersionCount> GameVersions;

// The release whose executable has exactly this size, or nullptr.
const GameVersion* GameVersionBySize(std::int64_t size);

// The release of a version code 0..3 (any other code gives version 0's entry,
// which is what an executable of unrecognised size runs with).
const GameVersion& GameVersionByCode(int versionCode);
