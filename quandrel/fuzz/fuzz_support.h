#pragma once
// What the editor's fuzz targets share: the program's console output kept off
// the fuzzer's report, the program's exits turned into returns to the target,
// a stream over the input, and a check that stops the fuzzer when an
// invariant does not hold.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "platform/console/frontend.h"
#include "platform/dos/dos.h"

#include <string_view>

// Thrown by the exit hook where the program would end: the target catches it
// and takes the end as a clean one (nothing above it holds resources).
struct FuzzProgramEnd {
    int code;
};

inline void FuzzExitHook(int code) {
    throw FuzzProgramEnd{code};
}

// Where the program's console goes in a target: nowhere, and no key is there.
inline const FrontEnd& FuzzFrontEnd() {
    static const FrontEnd frontEnd{[] {},
                                   [] {},
                                   [](bool, PcKey*) { return false; },
                                   [](std::string_view) {},
                                   [](int) {},
                                   [] {},
                                   [] {},
                                   [] {}};
    return frontEnd;
}

// Once per process: the console shows nothing, standard output goes to
// /dev/null; standard error stays the fuzzer's.
inline void FuzzStart() {
    PlatformSelectFrontEnd(&FuzzFrontEnd());
    std::fflush(stdout);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    DosSetExitHook(&FuzzExitHook);
}

// A read-only stream over the input's `size` (at least 1) bytes.
inline std::FILE* FuzzStream(const std::uint8_t* data, std::size_t size) {
    return fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
}

// An invariant of the target: a failure is a finding.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "fuzz invariant failed: %s (%s:%d)\n", #condition, __FILE__,      \
                         __LINE__);                                                                \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
