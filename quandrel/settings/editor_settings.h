#pragma once

#include <cstdint>
#include <string>

// The values of the configuration file "quandrel.ini" (one instance per run),
// partly completed by the game search at start-up.
struct EditorSettings {
    std::string doompath;            // directory changed into before the game is run
    std::string doomexe;             // the game's executable; after the search, the file found
    std::string doomwad;             // the game's WAD; after the search, the file found
    std::string doomargs;            // arguments passed to the game when it is run
    std::string patchdir;            // directory of patch files; empty = current directory
    std::int32_t doomsize = 0;       // an executable size accepted without asking
    std::uint16_t sbAddress = 0x220; // Sound Blaster base port
    std::int16_t sbIrq = 7;          // Sound Blaster interrupt line
    std::int16_t sbDma = -1;         // Sound Blaster DMA channel, -1 = not set
    std::string startDirectory;      // the working directory when the program started
};

// The run's settings (module state).
EditorSettings& Settings();
// Back to the defaults (program start, tests).
void ResetSettings();
