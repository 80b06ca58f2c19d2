#include "base/files.h"

#include "base/interrupts.h"
#include "base/messages.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A new file still under its temporary name.
struct Pending {
    std::FILE* file;
    std::string path;
    std::string temporary;
};

std::vector<Pending> pending;
unsigned temporaryCounter = 0;

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// The start of the file's base name: enough to tell what the temporary file
// is for, short enough that the temporary name fits wherever the name fits.
std::string BaseOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return base.substr(0, 64);
}

// Once a name is given or taken back, the directory entry is made durable.
void SyncDirectory(const std::string& directory) {
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

Pending TakePending(std::FILE* file) {
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        if (it->file == file) {
            Pending taken = *it;
            pending.erase(it);
            return taken;
        }
    }
    InternalBug("FilNwF");
}

// Run when the program ends on an error: no temporary file stays behind.
void RemovePending() {
    for (const Pending& file : pending) {
        std::fclose(file.file);
        unlink(file.temporary.c_str());
    }
    pending.clear();
}

bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// Gives the complete temporary file its name without replacing a file of
// that name: a hard link fails when the name exists. File systems without
// hard links get a rename after a look at the name.
NewFileResult Publish(const Pending& file) {
    if (link(file.temporary.c_str(), file.path.c_str()) == 0) {
        unlink(file.temporary.c_str());
        return NewFileResult::Done;
    }
    const bool taken = errno == EEXIST || Exists(file.path);
    if (taken || rename(file.temporary.c_str(), file.path.c_str()) != 0) {
        unlink(file.temporary.c_str());
        return taken ? NewFileResult::Exists : NewFileResult::Failed;
    }
    return NewFileResult::Done;
}

} // namespace

bool SetFileLength(std::FILE* file, std::int32_t length) {
    if (length < 0 || std::fflush(file) != 0) {
        return false;
    }
    return ftruncate(fileno(file), static_cast<off_t>(length)) == 0;
}

FileTime GetFileTime(const char* path) {
    struct stat info {};
    if (stat(path, &info) != 0) {
        return FileTime{};
    }
    return FileTime{static_cast<std::int32_t>(info.st_mtim.tv_sec),
                    static_cast<std::int32_t>(info.st_mtim.tv_nsec)};
}

bool SetFileTime(const char* path, FileTime time) {
    const bool valid = time.nanoseconds >= 0 && time.nanoseconds < 1000000000;
    struct timespec times[2]{};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time.seconds;
    times[1].tv_nsec = valid ? time.nanoseconds : 0;
    return utimensat(AT_FDCWD, path, times, 0) == 0;
}

bool SameFile(const char* first, const char* second) {
    struct stat one {};
    struct stat other {};
    return stat(first, &one) == 0 && stat(second, &other) == 0 && one.st_dev == other.st_dev &&
           one.st_ino == other.st_ino;
}

bool MayChangeFile(const char* path) {
    if (faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0) {
        return false;
    }
    struct stat info {};
    if (stat(path, &info) != 0) {
        return false;
    }
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        errno = EACCES;
        return false;
    }
    return true;
}

std::FILE* NewFileOpen(const char* path) {
    AtFatalEnd(RemovePending);
    const std::string directory = DirectoryOf(path);
    const std::string prefix = (directory == "." ? std::string() : directory) + "." + BaseOf(path) +
                               ".lumpmix-" + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = prefix + std::to_string(++temporaryCounter);
        // Created like any new file (the umask applies), never over another one.
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return nullptr;
        }
        std::FILE* file = fdopen(fd, "wb");
        if (file == nullptr) {
            close(fd);
            unlink(temporary.c_str());
            return nullptr;
        }
        pending.push_back(Pending{file, path, temporary});
        return file;
    }
    return nullptr;
}

NewFileResult NewFileCommit(std::FILE* file) {
    const bool flushed = std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    // Naming the file is its switch: a signal that came while it was written
    // ends the command here, and the clean-up removes the file.
    InterruptsHold();
    const Pending taken = TakePending(file);
    const bool closed = std::fclose(file) == 0;
    if (!flushed || !closed) {
        const int error = errno; // the reason the caller reports
        unlink(taken.temporary.c_str());
        errno = error;
        return NewFileResult::Failed;
    }
    const NewFileResult result = Publish(taken);
    SyncDirectory(DirectoryOf(taken.path));
    return result;
}

void NewFileAbandon(std::FILE* file) {
    const int error = errno; // the reason the caller reports
    const Pending taken = TakePending(file);
    std::fclose(file);
    unlink(taken.temporary.c_str());
    errno = error;
}
