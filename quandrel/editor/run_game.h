#pragma once

#include <string>
#include <string_view>
#include <vector>

// The environment variable naming the program that runs the game's DOS
// executable (a DOS emulator, say), with any options of its own.
inline constexpr const char* GameLauncherVariable = "QUANDREL_LAUNCHER";

// The game's argument list: the executable, then the words of `doomargs`.
// Every blank or tab ends a word (two in a row give an empty argument); the
// first CR or LF ends the text; an empty `doomargs` gives no argument.
std::vector<std::string> GameArguments(std::string_view doomexe, std::string_view doomargs);

// The launcher's words (split at blanks and tabs, empty words dropped); empty
// when the variable is unset or blank.
std::vector<std::string> LauncherWords(const char* launcher);

// The `r` command: runs the game through the launcher in `doompath` and comes
// back to the editor, repainted in full.
void RunGame();
