#pragma once
// WAD files open for reading only, mapped whole into memory (read-only,
// private), so that reads are copies from memory that touch only the pages
// they need. A file that cannot be mapped (empty, not a regular file, or the
// system refuses) is read through system calls instead.
//
// A mapped file cut short by another program would raise SIGBUS on a read
// past its new end; such a read fails instead, as a read past the end of the
// file does. Commands never map a file they write: it is unmapped before it
// is reopened for changes.

#include <cstdint>

// The pages of a mapped file that reads touch count in the memory the process
// uses, though they are the system's cache of the file, and each page fault
// that brings a block of them in costs far more than a system call that reads
// a few kilobytes. A map whose reads may have brought in more than this much
// is full: the file is read through system calls from then on, which keep no
// pages (giving the pages back and mapping on would cost a fault for each
// block read again, and identification reads a WAD's entries several times).
inline constexpr std::int64_t WadMapPagesKept = std::int64_t{1} << 20;

struct WadMap {
    const unsigned char* bytes = nullptr; // nullptr: not mapped
    std::int64_t length = 0;              // the file's length when it was mapped
    // What reads may have brought in, counted in the blocks the system
    // brings in at once around a page read, and the last of those blocks.
    std::int64_t pagesHeld = 0;
    std::int64_t lastBlock = -1;
};

// Maps the whole file open on `fd`; false when it cannot be mapped.
bool WadMapOpen(WadMap& map, int fd);
// Copies `size` bytes at `position`; false when they do not all lie inside
// the file.
bool WadMapRead(WadMap& map, void* buffer, std::int64_t position, std::int64_t size);
// Whether the map is full (see WadMapPagesKept).
bool WadMapFull(const WadMap& map);
void WadMapClose(WadMap& map);
// Unmaps every file still mapped (a command that ended on an error).
void WadMapCloseAll();
// Whether files are mapped at all (on by default); off, every WAD is read as
// one that cannot be mapped. For the tests and fuzz targets of both paths.
void WadMapUse(bool on);
