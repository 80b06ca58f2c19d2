#pragma once
// The editor's own reading of the game's WAD: one directory entry at a time,
// found by name prefix, and the bytes of an entry.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct WadEntry {
    int32_t offset = 0; // of the data, from the start of the file
    int32_t size = 0;
    std::string name; // up to 8 characters
};

// Finds the first entry, in directory order, whose name begins with `prefix`
// (case-sensitive). 1 and the entry filled in when found, else 0; an empty
// prefix names nothing. The stream is left positioned inside the directory.
// The message for a WAD that did not open (just now, errno telling why): the
// previews are all that need it, so a game without its WAD says so only here.
std::string WadOpenFailure(const std::string& wadPath);

int LookupLump(std::string_view prefix, std::FILE* wad, WadEntry& entry);

// Up to `limit` bytes of the entry's data from its start: fewer when the
// entry or the file is shorter; empty for an entry that lies outside the
// file. Nothing when memory for them cannot be had.
std::optional<std::vector<uint8_t>> ReadLumpBytes(std::FILE* wad, const WadEntry& entry,
                                                  size_t limit = SIZE_MAX);
