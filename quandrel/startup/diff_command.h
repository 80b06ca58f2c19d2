#pragma once

#include <string>

// "quandrel [doompath] -diff [FILE]": prints every value of the executable's
// tables that differs from the release's default patch (or from FILE, a patch
// file or another executable of the same release), one line each, then a
// count line. Nothing is written.
//
// Lines: "<table> <number>[ <name>]: <field> <value there> -> <value here>",
// e.g. "thing 12 Imp: hit points 60 -> 100" (see ChangeLine); the last line
// is "<n> differences" ("1 difference").

// Exit codes, as diff has them.
inline constexpr int DiffSame = 0;
inline constexpr int DiffFound = 1;
inline constexpr int DiffTrouble = 2;

// Whether an option is "-diff" (any case).
bool IsDiffOption(const std::string& option);

// Whether the command line asks for a comparison: "-diff" is its first
// option, after the game directory if one is given.
bool DiffAsked(int argCount, char** args);

// Compares the run's tables (loaded from the executable) with the default
// patch (`file` empty) or with `file`, found as given or else in the patch
// directory. Returns DiffSame, DiffFound, or DiffTrouble after printing the
// reason on standard error.
int DiffOption(const std::string& file);

// While a comparison runs, start-up's console output (banner, search) is
// held back, so that standard output holds only the comparison; it is
// printed on standard error when the run ends in trouble or before a
// question waits for a key.
class DiffConsole {
  public:
    DiffConsole();
    ~DiffConsole();
    DiffConsole(const DiffConsole&) = delete;
    DiffConsole& operator=(const DiffConsole&) = delete;
    // Shows what was held back (the run ended in trouble).
    void Show();
};
