#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The DOS file and process services the editor relies on.

// Whether two names are the same when the letters A to Z are taken without
// regard to case, as DOS compares file names (and the editor its options and
// settings).
bool SameIgnoringCase(std::string_view a, std::string_view b);

// The current directory.
std::string DosGetCwd();

// Changes the current directory (name found as DosFindPath does); 0 or -1.
int DosChdir(std::string_view path);

// The file a name means, found the way DOS finds it: "\" and "/" both separate
// directories; the name is used as it is when it exists, otherwise each part
// is matched without regard to case. Parts that match nothing are kept as
// given (so a new file is created under the name typed).
std::string DosFindPath(std::string_view name);

// An open file and the one owner that closes it. Where the result of the
// close matters (a write), the owner releases it and closes it itself.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// fopen of the file DosFindPath finds; empty (errno EISDIR) for a directory.
FileHandle DosOpen(std::string_view name, const char* mode);

// A program named without a folder, looked for in the folders of PATH as a
// shell would; the name itself when it holds a "/" or is found nowhere.
std::string DosFindProgram(const std::string& name);

// Runs a program (found as DosFindPath does) with its argument list, entry 0
// being the program's own name, and waits for it. The terminal is handed to
// the child meanwhile. Returns its exit code, or -1 when it could not be run.
int DosSpawn(std::string_view program, const std::vector<std::string>& args);

// Registers a function to run when the program exits; 0, or -1 on failure.
int DosAtExit(void (*function)());

// Ends the program with an exit code, where it cannot go on. The exit hook,
// when one is set, runs first: a fuzz target, for which such an end is a clean
// one, unwinds back to itself from there; the program never continues after
// the call in either case.
[[noreturn]] void DosExit(int code);
void DosSetExitHook(void (*hook)(int code));
