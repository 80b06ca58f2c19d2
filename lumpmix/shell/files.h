#pragma once
// File services beyond reading and writing: length and modification time.

#include <cstdint>
#include <cstdio>

// Cuts or extends (with zero bytes) the open file to exactly `length` bytes.
// Returns false when the system refuses.
bool SetFileLength(std::FILE* file, std::int32_t length);
// The file's last modification time in seconds since 1970-01-01, or -1 when
// the file cannot be examined.
std::int32_t GetFileTime(const char* path);
// Sets the file's modification time; returns false when the system refuses.
bool SetFileTime(const char* path, std::int32_t seconds);
