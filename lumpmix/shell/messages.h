#pragma once
// Every message of the tool goes through these functions: errors and
// warnings to standard error, the rest to standard output, progress
// messages filtered by the verbosity level.

#include <cstdint>

inline constexpr int ExitFatal = 251;
inline constexpr int ExitBug = 246;
inline constexpr std::int16_t DefaultVerbosity = 2;

// Writes "\nError: *** <text> ***\n" to standard error and ends the process with 251.
[[noreturn]] void FatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes the tag framed as an internal bug and ends the process with 246.
[[noreturn]] void InternalBug(const char* tag);
// Writes "Warning: ** <text> **\n" to standard error and returns.
void Warn(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes the text to standard output when the verbosity level is at least `level`.
void Say(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Writes the text to standard output whatever the verbosity level.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Stores the verbosity level clamped to 0..4.
void SetVerbosity(int level);
std::int16_t GetVerbosity();
// Back to the start-of-run state (verbosity 2); for tests.
void MessagesReset();
