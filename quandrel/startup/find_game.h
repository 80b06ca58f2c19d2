#pragma once

// How start-up ended: the editor starts, or the program ends with the exit
// code.
struct StartupEnd {
    bool editorStarts = false;
    // When the editor does not start: 0, or 1 when the executable cannot be
    // found or opened, when the tables do not lie inside it or cannot be
    // read, when an option is unknown or lacks its file name, when a batch
    // run's patch could not be loaded or saved (a declined overwrite
    // included) or its tables could not be written, and when "-load" or
    // "-save" was given but the run ended before carrying it out (WAD not
    // found, unknown size declined).
    int exitCode = 0;
};

// Prints the banner, reads the command line, finds the game's executable
// (left open for the tables) and WAD, recognises the release by the
// executable's size, loads the tables and carries out "-load" and "-save".
StartupEnd FindGame(int argCount, char** args);

void PrintBanner();
void PrintUsage();
