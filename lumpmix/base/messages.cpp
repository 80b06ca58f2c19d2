#include "base/messages.h"

#include "base/warning_summary.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

std::int16_t verbosity = DefaultVerbosity;
FatalEnd fatalEnd = nullptr;

constexpr int MaxCleanups = 8;
void (*cleanups[MaxCleanups])() = {};
int cleanupCount = 0;

bool cleaningUp = false;

// `signalNumber`, when not 0, is the signal the process ends as killed by.
[[noreturn]] void EndProgram(int exitCode, int signalNumber = 0) {
    // A clean-up that fails ends the program at once, without a second round.
    if (!cleaningUp) {
        cleaningUp = true;
        for (int i = 0; i < cleanupCount; ++i) {
            cleanups[i]();
        }
    }
    cleaningUp = false;
    if (fatalEnd != nullptr) {
        fatalEnd(exitCode);
    }
    if (signalNumber != 0) {
        std::fflush(stdout);
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
    }
    std::exit(exitCode);
}

const char* SignalName(int signalNumber) {
    switch (signalNumber) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

// Standard output is buffered when it is not a terminal; flushing it first
// keeps a progress line that was already printed ahead of the error that ends it.
void FlushOutput() {
    std::fflush(stdout);
}

// Writes one formatted message between its framing texts on the error stream.
void WriteFramed(const char* before, const char* after, const char* format, va_list args) {
    FlushOutput();
    std::fputs(before, stderr);
    std::vfprintf(stderr, format, args);
    std::fputs(after, stderr);
}

} // namespace

void FatalError(const char* format, ...) {
    WarningsTell();
    va_list args;
    va_start(args, format);
    WriteFramed("\nError: *** ", " ***\n", format, args);
    va_end(args);
    EndProgram(ExitFatal);
}

void InternalBug(const char* tag) {
    WarningsTell();
    FlushOutput();
    std::fprintf(stderr, "\nBug: *** %s ***\nPlease report that bug.\n", tag);
    EndProgram(ExitBug);
}

void Interrupted(int signalNumber) {
    WarningsTell();
    FlushOutput();
    std::fprintf(stderr, "\nError: *** Interrupted by %s: nothing was changed ***\n",
                 SignalName(signalNumber));
    EndProgram(128 + signalNumber, signalNumber);
}

void Warn(const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteFramed("Warning: ** ", " **\n", format, args);
    va_end(args);
}

void Say(int level, const char* format, ...) {
    if (verbosity < level) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

void Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

void AtFatalEnd(void (*cleanup)()) {
    for (int i = 0; i < cleanupCount; ++i) {
        if (cleanups[i] == cleanup) {
            return;
        }
    }
    if (cleanupCount == MaxCleanups) {
        InternalBug("MsgCln");
    }
    cleanups[cleanupCount++] = cleanup;
}

void SetFatalEnd(FatalEnd end) {
    fatalEnd = end;
}

void SetVerbosity(int level) {
    if (level < 0) {
        level = 0;
    }
    if (level > 4) {
        level = 4;
    }
    verbosity = static_cast<std::int16_t>(level);
}

std::int16_t GetVerbosity() {
    return verbosity;
}

void MessagesReset() {
    verbosity = DefaultVerbosity;
    WarningsReset();
}
