#pragma once
// File services beyond reading and writing: length and modification time, and
// new files that appear under their name only once complete.

#include <cstdint>
#include <cstdio>
#include <memory>

// An open file and the one owner that closes it, for files opened and closed
// within one function. A file whose close must be checked (one written to) is
// closed explicitly instead.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Cuts or extends (with zero bytes) the open file to exactly `length` bytes.
// Returns false when the system refuses.
bool SetFileLength(std::FILE* file, std::int32_t length);
// A file's modification time, to the nanosecond.
struct FileTime {
    std::int32_t seconds = -1;    // since 1970-01-01; -1 when the file cannot be examined
    std::int32_t nanoseconds = 0; // 0 to 999999999
};
// The file's last modification time.
FileTime GetFileTime(const char* path);
// Sets the file's modification time (nanoseconds outside 0 to 999999999 count
// as 0); the access time is left as it is. Returns false when the system refuses.
bool SetFileTime(const char* path, FileTime time);

// Whether the two paths name one file (the same spelling or not, through a
// link or not); false when either cannot be examined.
bool SameFile(const char* first, const char* second);
// Whether the file may be changed: the system lets the user write it, and it
// has a write permission bit for someone. A file marked read-only for
// everyone is never changed, not even by the superuser, whom the system would
// let. False with the reason in errno.
bool MayChangeFile(const char* path);

// A new file is written under a hidden temporary name in the directory of
// its path, flushed to the disk, and only then linked to its name, which is
// never replaced. So a command stopped half-way (even killed) leaves no
// partial file under that name; FatalError and InternalBug also remove the
// temporary file.

// Creates the temporary file for `path`, open for binary writing; nullptr
// when it cannot be created.
std::FILE* NewFileOpen(const char* path);

enum class NewFileResult {
    Done,   // the file now has its name
    Exists, // a file of that name appeared meanwhile; nothing was written
    Failed, // writing, flushing or naming failed; nothing was written
};
// Flushes the file to the disk, closes it and gives it its name. The
// temporary file is gone in every case.
NewFileResult NewFileCommit(std::FILE* file);
// Closes the file and removes it.
void NewFileAbandon(std::FILE* file);
