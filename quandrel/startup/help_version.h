#pragma once

#include <optional>

// "--help" (or "-h") and "--version" as the first argument are answered on
// standard output before anything else: no settings are read, no game is
// looked for and the terminal is not touched. The usage text that a mistaken
// command line prints stays the program's own (PrintUsage).
// Returns the exit code when the first argument was one of them (0, or 1 when
// standard output could not take the answer), nullopt otherwise.
std::optional<int> AnswerHelpOrVersion(int argCount, const char* const* args);
