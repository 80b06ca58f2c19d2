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

struct WadMap {
    const unsigned char* bytes = nullptr; // nullptr: not mapped
    std::int64_t length = 0;              // the file's length when it was mapped
};

// Maps the whole file open on `fd`; false when it cannot be mapped.
bool WadMapOpen(WadMap& map, int fd);
// Copies `size` bytes at `position`; false when they do not all lie inside
// the file.
bool WadMapRead(const WadMap& map, void* buffer, std::int64_t position, std::int64_t size);
void WadMapClose(WadMap& map);
// Unmaps every file still mapped (a command that ended on an error).
void WadMapCloseAll();
// Whether files are mapped at all (on by default); off, every WAD is read as
// one that cannot be mapped. For the tests and fuzz targets of both paths.
void WadMapUse(bool on);
