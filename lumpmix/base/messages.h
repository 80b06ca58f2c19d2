#pragma once
// Every message of the tool goes through these functions: errors and
// warnings to standard error, the rest to standard output, progress
// messages filtered by the verbosity level.

#include <cstdint>

inline constexpr int ExitFatal = 251;
inline constexpr int ExitBug = 246;
inline constexpr std::int16_t DefaultVerbosity = 2;

// FatalError, InternalBug and Interrupted first tell the warnings gathered so
// far (warning_summary.h), so that nothing the run noticed is lost.

// Writes "\nError: *** <text> ***\n" to standard error and ends the process with 251.
[[noreturn]] void FatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes the tag framed as an internal bug and ends the process with 246.
[[noreturn]] void InternalBug(const char* tag);
// Writes "\nError: *** Interrupted by <signal>: nothing was changed ***\n" to
// standard error, runs the clean-ups as FatalError does, then ends the
// process as killed by the signal (see interrupts.h).
[[noreturn]] void Interrupted(int signalNumber);
// Writes "Warning: ** <text> **\n" to standard error and returns.
void Warn(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes the text to standard output when the verbosity level is at least `level`.
void Say(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Writes the text to standard output whatever the verbosity level.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Runs `cleanup` when FatalError or InternalBug ends the program, after the
// message and before the end itself: what a failed command must not leave
// behind (a half-written new file) is removed there. Registering the same
// function again has no effect.
void AtFatalEnd(void (*cleanup)());

// How FatalError and InternalBug end once the message is written and the
// clean-ups ran: by default the process exits with the code. A fuzz target
// installs an end that unwinds back to itself instead of ending the process;
// should it return, the process exits all the same. nullptr restores the exit.
using FatalEnd = void (*)(int exitCode);
void SetFatalEnd(FatalEnd end);

// Stores the verbosity level clamped to 0..4.
void SetVerbosity(int level);
std::int16_t GetVerbosity();
// Back to the start-of-run state (verbosity 2, no gathered warnings); for tests.
void MessagesReset();
