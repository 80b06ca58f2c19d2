/*
 * Forms entry names from raw text or from a path's base name, and finds files whose upper-case
 * names the tool builds itself even when the disk spells them in another case. EntryFileExists
 * assembles NAME.EXT from at most 8 name and 4 extension characters and hands it to
 * FileExistsAnyCase, which tries the exact spelling first and only then scans the directory for
 * names equal apart from ASCII case.
 */
#include "base/names.h"

#include "base/files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

void NormalizeName(char* destination, const char* source) {
    bool ended = false;
    for (int i = 0; i < NameLength; ++i) {
        // The short-circuit stops reading the source at its first NUL; "ab" then NUL gives A, B
        // and six NULs.
        if (!ended && source[i] == '\0') {
            ended = true;
        }
        if (ended) {
            destination[i] = '\0';
            continue;
        }
        const auto byte = static_cast<unsigned char>(source[i]);
        destination[i] = (byte < 32 || byte > 126) ? '*' : UpperAscii(source[i]);
    }
}

void NameFromPath(char* destination, const char* path) {
    const char* base = path;
    for (const char* p = path; *p != '\0'; ++p) {
        // The last separator of any of the three kinds wins: "dir/sub\FOO.WAD" leaves the base
        // "FOO.WAD", hence the name "FOO".
        if (*p == '$' || *p == '/' || *p == '\\') {
            base = p + 1;
        }
    }
    for (int i = 0; i < NameLength; ++i) {
        const char c = base[i];
        // A name of exactly 8 characters ends the loop without writing any NUL.
        if (c == '\0' || c == '\n' || c == '.') {
            destination[i] = '\0';
            return;
        }
        destination[i] = UpperAscii(c);
    }
}

namespace {

bool CanOpenFile(const fs::path& path) {
    std::error_code error;
    // A directory can be opened on some systems but never holds a WAD.
    if (fs::is_directory(path, error)) {
        return false;
    }
    return FileHandle(std::fopen(path.c_str(), "rb")) != nullptr;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return UpperAscii(x) == UpperAscii(y);
           });
}

} // namespace

int EntryFileExists(std::string& result, const std::string& directory, const char* name,
                    const char* extension) {
    std::string fileName;
    for (int i = 0; i < NameLength && name[i] != '\0'; ++i) {
        fileName += UpperAscii(name[i]);
    }
    fileName += '.';
    for (int i = 0; i < 4 && extension[i] != '\0'; ++i) {
        fileName += UpperAscii(extension[i]);
    }
    return FileExistsAnyCase(result, directory, fileName);
}

int FileExistsAnyCase(std::string& result, const std::string& directory,
                      const std::string& fileName) {
    // An empty directory means the current one; the separator is appended only when missing, so
    // "maps/" is not doubled.
    const std::string dir = directory.empty() ? std::string(".") : directory;
    result = dir;
    if (result.back() != fs::path::preferred_separator) {
        result += fs::path::preferred_separator;
    }
    const std::string prefix = result;
    result += fileName;
    if (CanOpenFile(result)) {
        return 1;
    }
    // The names asked for are upper case, as the game's own file names are;
    // on a file system that tells case apart the file may be spelt otherwise.
    std::error_code error;
    std::vector<std::string> matches;
    // A directory that cannot be read or iterated simply yields no matches.
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        const std::string candidate = it->path().filename().string();
        if (SameIgnoringCase(candidate, fileName)) {
            matches.push_back(candidate);
        }
    }
    // Sorting makes the choice fixed when several spellings exist: the first in byte order that
    // opens wins, so "Doom.wad" is tried before "doom.wad".
    std::sort(matches.begin(), matches.end());
    for (const std::string& match : matches) {
        if (CanOpenFile(prefix + match)) {
            result = prefix + match;
            return 1;
        }
    }
    // On failure `result` still holds the spelling asked for, in the directory as given.
    result = prefix + fileName;
    return 0;
}
