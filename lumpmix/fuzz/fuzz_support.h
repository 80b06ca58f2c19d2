#pragma once
// What the lumpmix fuzz targets share: the program's fatal ends turned into a
// return to the target, the release of what a command held when it ended
// early, a scratch folder on a memory file system, silenced program output,
// small WADs built in code (with the tests' builder), and the checks that
// fail a run.
//
// A run that ends with FatalError (bad input) is a clean end. A run that ends
// with InternalBug, or breaks a check, aborts: the fuzzer reports its input.

#include "base/memory.h"
#include "base/messages.h"
#include "tests/wad_builder.h"
#include "wad/wad_map.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Freed memory is kept from reuse, so that a use after free is caught, up to
// 16 MB instead of 256: a run frees far less, and fresh pages for every block
// would halve the speed of the targets.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=16";
}

namespace fuzz {

// Unwinds from FatalError or InternalBug back to Run. Only the fuzz targets
// throw it; the programs never see an exception.
struct End {
    int exitCode;
};

inline void ThrowEnd(int exitCode) {
    throw End{exitCode};
}

// Where the targets' own findings are written: the standard error the
// process started with, which stays open when the program's output is silenced.
inline std::FILE*& Diagnostics() {
    static std::FILE* stream = stderr;
    return stream;
}

[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(Diagnostics(), "lumpmix fuzz check failed: %s\n", what);
    std::fflush(Diagnostics());
    std::abort();
}

inline void Check(bool holds, const char* what) {
    if (!holds) {
        Fail(what);
    }
}

// Runs `body`: 0 when it returns, 251 when it ends with FatalError. What
// the command held when it ended is released: the owners of its blocks, the
// entry lists, the patch-name index and the textures release theirs as the
// end unwinds; the blocks of its open WadFiles, which only WadClose releases,
// go with every memory block still given out. (Its WAD streams and
// unfinished new files were closed and removed by the program's own
// clean-ups.)
template <typename Body>
int Run(Body body) {
    try {
        body();
        return 0;
    } catch (const End& end) {
        MemReleaseAll();
        Check(end.exitCode == ExitFatal, "an internal bug was reached from the input");
        return end.exitCode;
    }
}

// Reads the WADs of a run through maps, or (about every other input) as
// files that cannot be mapped, so that both ways of reading see every input.
inline void ChooseReads(std::size_t size) {
    WadMapUse(size % 2 == 0);
}

inline std::string& ScratchFolder() {
    static std::string folder;
    return folder;
}

inline void RemoveScratchFolder() {
    std::error_code error;
    std::filesystem::remove_all(ScratchFolder(), error);
}

// A path in the scratch folder.
inline std::string Scratch(const std::string& name) {
    return ScratchFolder() + "/" + name;
}

inline void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Check(fd >= 0, "cannot write a scratch file");
    for (std::size_t done = 0; done < size;) {
        const ssize_t written = write(fd, data + done, size - done);
        Check(written > 0, "cannot write a scratch file");
        done += static_cast<std::size_t>(written);
    }
    close(fd);
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
    WriteFile(path, bytes.data(), bytes.size());
}

// The bytes of a file; empty when it does not exist.
inline Bytes ReadFile(const std::string& path) {
    Bytes bytes;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return bytes;
    }
    struct stat info {};
    fstat(fd, &info);
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    close(fd);
    bytes.resize(done);
    return bytes;
}

// The names in a folder, sorted.
inline std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Sets up a target once: the fatal end that returns, silent verbosity,
// tracked memory blocks and the scratch folder (on /dev/shm where there is
// one). When the fuzzer runs over folders (not to reproduce single inputs)
// it is asked to silence the program's standard output and error.
inline void Initialize(int* argc, char*** argv) {
    const int saved = dup(2);
    if (saved >= 0) {
        if (std::FILE* stream = fdopen(saved, "w")) {
            Diagnostics() = stream;
        }
    }
    SetFatalEnd(ThrowEnd);
    SetVerbosity(0);
    MemTrackBlocks(true);

    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/lumpmix-fuzz-XXXXXX";
    Check(mkdtemp(pattern.data()) != nullptr, "cannot make the scratch folder");
    ScratchFolder() = pattern;
    std::atexit(RemoveScratchFolder);

    bool reproducing = false;
    for (int i = 1; i < *argc; ++i) {
        struct stat info {};
        reproducing |=
            (*argv)[i][0] != '-' && stat((*argv)[i], &info) == 0 && S_ISREG(info.st_mode);
    }
    if (!reproducing) {
        static std::vector<char*> arguments;
        static char silence[] = "-close_fd_mask=3";
        arguments.assign(*argv, *argv + *argc);
        arguments.push_back(silence);
        arguments.push_back(nullptr);
        *argc = static_cast<int>(arguments.size()) - 1;
        *argv = arguments.data();
    }
}

// The input cut into `count` parts: each but the last is preceded by its
// length (16 bits, little-endian, cut to what is left); the last is the rest.
inline std::vector<Bytes> Split(const std::uint8_t* data, std::size_t size, int count) {
    std::vector<Bytes> parts;
    std::size_t at = 0;
    for (int i = 0; i + 1 < count; ++i) {
        std::size_t length = 0;
        if (at + 2 <= size) {
            length = data[at] | (data[at + 1] << 8);
            at += 2;
        }
        length = std::min(length, size - at);
        parts.emplace_back(data + at, data + at + length);
        at += length;
    }
    parts.emplace_back(data + at, data + size);
    return parts;
}

// A small main WAD with a bit of every section: wall patch names and
// textures, a level, sounds, music, sprites, wall patches and flats.
inline Bytes MainWad() {
    TestWad wad;
    wad.identification = "IWAD";
    wad.entries = {
        Filled("PLAYPAL", 64, 0x10),
        WithData("PNAMES", PnamesData({"WALL1", "WALL2"})),
        WithData("TEXTURE1",
                 TextureData({{"BRICK", 64, 128, {{0, 0, 0}}}, {"STONE", 64, 128, {{0, 0, 1}}}})),
        Marker("E1M1"),
        Filled("THINGS", 20, 1),
        Filled("LINEDEFS", 28, 2),
        Filled("DSPISTOL", 40, 3),
        WithData("D_E1M1", MusicData()),
        Marker("S_START"),
        WithData("TROOA1", PictureData(4, 4)),
        WithData("TROOB0", PictureData(3, 5)),
        WithData("SHOTA0", PictureData(2, 2)),
        Marker("S_END"),
        Marker("P_START"),
        Marker("P1_START"),
        WithData("WALL1", PictureData(8, 8)),
        WithData("WALL2", PictureData(8, 8)),
        Marker("P1_END"),
        Marker("P_END"),
        Marker("F_START"),
        Marker("F1_START"),
        Filled("FLOOR1", 4096, 0x21),
        Filled("NUKAGE1", 4096, 0x22),
        Marker("F1_END"),
        Marker("F_END"),
    };
    return BuildWadBytes(wad);
}

// A PWAD with a sprite, a texture set of its own and a lump.
inline Bytes OtherPwad() {
    TestWad wad;
    wad.entries = {
        Marker("S_START"),
        WithData("POSSA1", PictureData(4, 4)),
        Marker("S_END"),
        WithData("PNAMES", PnamesData({"WALL2", "NEWPAT"})),
        WithData("TEXTURE1",
                 TextureData({{"STONE", 64, 128, {{0, 0, 0}}}, {"NEWTEX", 64, 128, {{0, 0, 1}}}})),
        WithData("NEWPAT", PictureData(8, 8)),
        Filled("DEMO1", 16, 5),
    };
    return BuildWadBytes(wad);
}

} // namespace fuzz
