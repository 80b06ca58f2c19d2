#pragma once
// WAD files: opening and checking, creating with the tool's signature,
// reopening for modification in place, reading and writing little-endian
// values and blocks, and the directory kept in memory.
//
// Every operation checks that the WadFile is open in the mode it needs
// (InternalBug otherwise) and every failed file operation ends the program
// (FatalError), so callers never test results for failure.

#include "base/memory.h"
#include "wad/wad_map.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

// One directory entry, 16 bytes on disk: start, size, name.
struct WadEntry {
    std::int32_t start;
    std::int32_t size;
    char name[8];
};

inline constexpr std::int16_t WadModeRead = 1;
inline constexpr std::int16_t WadModeWrite = 2;

// The first halves of the identification, also the kind codes of WadCreate.
inline constexpr std::int16_t WadKindIwad = 0x5749; // "IW"
inline constexpr std::int16_t WadKindPwad = 0x5750; // "PW"
inline constexpr std::int16_t WadKindTail = 0x4441; // "AD"

inline constexpr std::int32_t WadMaxEntries = 8191;
inline constexpr std::int32_t WadDirGrowth = 128;
inline constexpr std::int32_t WadPieceSize = 32768;
inline constexpr std::int32_t WadEntrySize = 16;
inline constexpr std::int32_t WadHeaderSize = 12;
inline constexpr std::int32_t WadSignatureSize = 20;
inline constexpr std::int32_t WadWindowSize = 16384;

// Offsets are signed 32-bit: a directory of `count` entries at `dirOffset`
// must end below 2 GiB. It may lie anywhere there, as the directory of every
// WAD this tool writes may.
inline bool WadDirFits(std::int32_t dirOffset, std::int32_t count) {
    return dirOffset >= 0 && count >= 0 &&
           dirOffset + static_cast<std::int64_t>(count) * WadEntrySize <= 0x7FFFFFFF;
}

struct WadFile {
    std::int32_t entryCount = 0;
    // -1 while a WAD modified in place has no new directory yet.
    std::int32_t dirOffset = 0;
    // Owned; allocated with MemAlloc, released by WadClose.
    WadEntry* dir = nullptr;
    std::int32_t dirCapacity = 0;
    std::int32_t writePos = 0;
    // Farthest offset known to be in use; no seek may go beyond it.
    std::int32_t maxPos = 0;
    std::FILE* file = nullptr;
    char* streamBuffer = nullptr; // of a stream that writes; from MemAlloc
    std::int16_t mode = 0;
    std::string path; // as given when it was opened or created
    // Reads bypass the stream and seeks only move readPos. While open for
    // reading only the file is mapped (see WadMapOpen) and reads of bytes to
    // look at copy from the map, until the map is full (WadMapFull). Other
    // reads, and every read when the file is not mapped, are served from a
    // window of the file read with one system call, so scattered small reads
    // stay cheap.
    std::int64_t readPos = 0;
    WadMap map;
    unsigned char* window = nullptr; // WadWindowSize bytes from MemAlloc
    std::int64_t windowStart = 0;
    std::int32_t windowLength = 0;
    // Where the stream of a WAD open for writing stands, -1 when unknown. The
    // stream only ever writes (reads go around it), so a write that continues
    // where the last one ended needs no seek, which would flush the buffer.
    std::int64_t streamPos = -1;
};

// Every directory entry must lie inside the file: one that starts before it,
// ends after it or has a negative size stops the program.
void WadOpenRead(WadFile& wad, const char* path);
// The new file gets its name only when it is closed, complete (see NewFileOpen).
void WadCreate(WadFile& wad, const char* path, std::int16_t kindCode);
void WadOpenModify(WadFile& wad, const char* path);
std::int32_t WadAddEntry(WadFile& wad, std::int32_t start, std::int32_t size, const char* name);
void WadWriteDirectory(WadFile& wad);
void WadWriteDirRefs(WadFile& wad, std::int32_t count, std::int32_t dirOffset);
void WadSetSize(WadFile& wad, std::int32_t size);
void WadSeek(WadFile& wad, std::int32_t offset);
std::int32_t WadReadBytes(WadFile& wad, void* buffer, std::int32_t size);
// As WadReadBytes, for data that is only passed on into another file.
std::int32_t WadReadForCopy(WadFile& wad, void* buffer, std::int32_t size);
std::int16_t WadReadInt16(WadFile& wad);
std::int32_t WadReadInt32(WadFile& wad);
// Index of the first entry whose name equals `name` over at most 8 bytes
// (case-sensitive, stopping at a NUL), or -1.
std::int32_t WadFindEntry(const WadFile& wad, const char* name);
// A new block with the entry's data, its size the block's count. An entry
// without data gives a one-byte block of count 0.
MemBlock<std::uint8_t> WadReadEntry(WadFile& wad, std::int32_t index);
// A created WAD is flushed to the disk and given its name here.
void WadClose(WadFile& wad);
std::int32_t WadGetWritePos(WadFile& wad);
void WadAlign4(WadFile& wad);
std::int32_t WadWriteInt16(WadFile& wad, std::int16_t value);
std::int32_t WadWriteInt32(WadFile& wad, std::int32_t value);
std::int32_t WadWriteBytes(WadFile& wad, const void* buffer, std::int32_t size);
void WadWriteInt32At(WadFile& wad, std::int32_t offset, std::int32_t value);
void WadWriteInt16At(WadFile& wad, std::int32_t offset, std::int16_t value);
// Pushes everything written so far to the disk (buffer and file), so that data
// is stored before a header that refers to it is switched.
void WadSync(WadFile& wad);
std::int32_t WadCopyBytes(WadFile& destination, WadFile& source, std::int32_t sourceOffset,
                          std::int32_t size);

// One entry of a WAD written whole by WadCreateCopy: its name and `size`
// bytes at `start` of `source`, a WAD open for reading (no data when the
// size is 0).
struct WadCopiedEntry {
    WadFile* source;
    std::int32_t start;
    std::int32_t size;
    char name[8];
};

// An entry of a WAD written whole by WadCreateCopy whose data is made by
// `write` (at the output's write position, returning its size), which must
// write exactly `size` bytes.
struct WadMadeEntry {
    const char* name;
    std::int32_t size;
    std::int32_t (*write)(WadFile&);
};

// Creates the new WAD `path` holding `entries` in their order and then the
// `made` ones, as WadCreate, WadAlign4 and WadCopyBytes (or the entry's
// write) for each entry, WadWriteDirectory and WadClose would, byte for byte,
// but front to back in a few large writes: the header names the directory
// from the start, so nothing is written twice. Every entry's data starts on a
// multiple of 4; a WAD that would reach 2 GiB is refused before the file is
// created.
void WadCreateCopy(const char* path, std::int16_t kindCode, const MemBlock<WadCopiedEntry>& entries,
                   std::span<const WadMadeEntry> made = {});
