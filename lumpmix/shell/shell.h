#pragma once
// The entry of the tool: start-up, the walk through the command line, the
// search for the game's main WAD.

#include "ident/entry_kind.h"

#include <cstdint>
#include <string>

inline constexpr int ExitDone = 0;
inline constexpr int ExitNoCommand = 255;
inline constexpr int MaxArguments = 30;

// State of one run, changed by the options before the command.
struct ShellState {
    std::string doomDir = ".";
    std::string mainWadPath;
    std::string mainWadGiven; // by -main; empty: the main WAD is searched for
    SelectMask selectMask = SelectAll;
};

ShellState& Shell();
// Everything one run holds back to its state at program start: the options,
// the messages' verbosity, the entry lists, the patch names and the textures.
void ResetRun();

// Runs the whole program and returns its exit code (FatalError and
// InternalBug end the process themselves).
int RunShell(int argc, const char* const* argv);
// Finds the main WAD in the game directory, then in "." (or takes the one
// -main gave, which must open); stops the program when there is none. The
// path found is left in Shell().mainWadPath.
void FindMainWad();
// Prints which main WAD names are looked for, where and in which order.
void ShowMainWadSearch();
// Which of the eight tips goes with a calendar time in seconds.
int TipIndex(std::int64_t seconds);
