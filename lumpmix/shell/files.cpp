/*
 * Thin POSIX wrappers for a file's length and modification time.
 */
#include "shell/files.h"

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

bool SetFileLength(std::FILE* file, std::int32_t length) {
    // Flushing first puts the stream's buffered writes into the file before it is cut, so they
    // cannot land past the new end.
    if (length < 0 || std::fflush(file) != 0) {
        return false;
    }
    return ftruncate(fileno(file), static_cast<off_t>(length)) == 0;
}

std::int32_t GetFileTime(const char* path) {
    struct stat info {};
    if (stat(path, &info) != 0) {
        return -1;
    }
    return static_cast<std::int32_t>(info.st_mtime);
}

bool SetFileTime(const char* path, std::int32_t seconds) {
    struct utimbuf times {};
    times.actime = seconds;
    times.modtime = seconds;
    return utime(path, &times) == 0;
}
