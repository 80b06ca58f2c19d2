#pragma once
// Entry names (8 bytes, NUL-padded, no NUL when 8 characters long) and the
// file names the tool forms itself.

#include <string>

inline constexpr int NameLength = 8;

// Turns the source text into an entry name: upper case, "*" for any byte
// outside 32..126, NUL-padded after the end of the source. Reads at most 8 bytes.
void NormalizeName(char* destination, const char* source);
// The base name of `path` (after its last "$", "/" or "\") as an entry name:
// up to 8 characters upper-cased, ended by a single NUL at ".", newline or the
// end of the text; the destination bytes after that NUL are left as they were.
void NameFromPath(char* destination, const char* path);
// Builds directory/NAME.EXT into `result` ("." when the directory is empty)
// and returns 1 when that file can be opened for reading, else 0. The name
// and extension are matched whatever their case on disk, and `result` then
// holds the spelling found.
int EntryFileExists(std::string& result, const std::string& directory, const char* name,
                    const char* extension);
// The same for a whole file name of any length (FREEDOOM2.WAD), as given.
int FileExistsAnyCase(std::string& result, const std::string& directory,
                      const std::string& fileName);
// ASCII upper case, independent of the locale.
char UpperAscii(char c);
