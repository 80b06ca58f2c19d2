/*
 * Lists the releases recognised by the exact executable size and looks them up by size or by
 * version code. Entries may share a profile index, so several releases use one table layout.
 */
#include "tables/game_version.h"

const std::array<GameVersion, GameVersionCount> GameVersions = {{
    {0, "Doom 1.2", 580391, 0, 12, "Doom I v1.2", "normal12.qvr", "Using registered Doom 1.2."},
    {1, "Doom 1.666", 687001, 1, 16, "Doom I v1.666", "normal16.qvr",
     "Using registered Doom 1.666."},
    {2, "Doom II 1.666", 686921, 2, 20, "Doom ][ v1.666", "normal20.qvr",
     "Using Doom ][, Hell On Earth."},
    {3, "Doom II 1.7", 686993, 1, 17, "Doom ][ v1.7", "normal17.qvr",
     "Using Doom ][, Hell On Earth."},
}};

const GameVersion* GameVersionBySize(std::int64_t size) {
    // The listed sizes are all different, so at most one entry matches.
    for (const GameVersion& version : GameVersions) {
        if (version.exeSize == size) {
            return &version;
        }
    }
    return nullptr;
}

const GameVersion& GameVersionByCode(int versionCode) {
    if (versionCode < 0 || versionCode >= GameVersionCount) {
        // An out-of-range code falls back to the first entry rather than failing.
        return GameVersions[0];
    }
    return GameVersions[static_cast<std::size_t>(versionCode)];
}
