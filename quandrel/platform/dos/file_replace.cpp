#include "platform/dos/file_replace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A failure with what the system said about it.
Outcome SystemFailure(int error) {
    return {OutcomeKind::Failed, std::strerror(error)};
}

// The file a name stands for: a link's final target, so that the link stays.
std::string Resolved(const std::string& path) {
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(path, error))) {
        const fs::path target = fs::canonical(path, error);
        if (!error) {
            return target.string();
        }
    }
    return path;
}

// The new file's name: the start of the target's name, short enough that it
// fits wherever the target's name fits, and the same for every save of it so
// that a save which was interrupted leaves nothing behind the next one.
// The same goes for the journal of a rewrite in place (`suffix` tells them apart).
std::string Beside(const std::string& target, const char* suffix) {
    const std::size_t slash = target.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return target.substr(0, start) + target.substr(start, 64) + suffix;
}

std::string TemporaryBeside(const std::string& target) {
    return Beside(target, ".quandrel-new");
}

// Writes all of `bytes` where the file stands, or at `offset` when one is given.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes, off_t offset = -1) {
    while (!bytes.empty()) {
        const ssize_t written = offset < 0 ? ::write(fd, bytes.data(), bytes.size())
                                           : ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = EIO;
            }
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
        if (offset >= 0) {
            offset += written;
        }
    }
    return true;
}

// The journal of an in-place rewrite: beside the file, named after it.
std::string JournalOf(const std::string& target) {
    return Beside(target, ".quandrel-journal");
}

bool ReadAll(int fd, std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got =
            ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            if (got == 0) {
                errno = EIO;
            }
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// Writes into the open file of the same length every run of bytes where
// `bytes` differs from what it holds, then flushes it to the disk.
bool WriteDifferences(int fd, std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> old(bytes.size());
    if (!ReadAll(fd, old)) {
        return false;
    }
    for (std::size_t at = 0; at < bytes.size();) {
        if (old[at] == bytes[at]) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < bytes.size() && old[end] != bytes[end]) {
            ++end;
        }
        if (!WriteAll(fd, bytes.subspan(at, end - at), static_cast<off_t>(at))) {
            return false;
        }
        at = end;
    }
    return ::fsync(fd) == 0;
}

// The file's length, or -1 (errno set).
off_t LengthOf(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? info.st_size : -1;
}

// After the rename the new file is in place whatever this says; a file
// system that cannot flush a directory has nothing to flush.
void FlushDirectoryOf(const std::string& path) {
    const fs::path directory = fs::path(path).parent_path();
    const int fd =
        ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

Outcome FileReplaceAllowed(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return {};
    }
    if (S_ISDIR(info.st_mode)) {
        return {OutcomeKind::Failed, "it is a directory"};
    }
    if (::access(path.c_str(), W_OK) != 0 || (info.st_mode & 0222) == 0) {
        return {OutcomeKind::Failed, "it is read-only"};
    }
    return {};
}

Outcome FileReplace(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::string target = Resolved(path);
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    const std::string temporary = TemporaryBeside(target);
    ::unlink(temporary.c_str()); // left over from a save that was interrupted
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return SystemFailure(errno);
    }
    int error = 0;
    const auto step = [&](bool done) {
        if (!done && error == 0) {
            error = errno != 0 ? errno : EIO;
        }
        return error == 0;
    };
    if (step(WriteAll(fd, bytes)) && replacing) {
        // Best effort for the owner: only a privileged user may give a file away.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            (void)!::fchown(fd, old.st_uid, old.st_gid);
        }
        step(::fchmod(fd, old.st_mode & 07777) == 0);
    }
    if (error == 0) {
        step(::fsync(fd) == 0);
    }
    step(::close(fd) == 0);
    if (error == 0) {
        step(::rename(temporary.c_str(), target.c_str()) == 0);
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        return SystemFailure(error);
    }
    FlushDirectoryOf(target);
    return {};
}

Outcome FileRewriteInPlace(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::string target = Resolved(path);
    const std::string journal = JournalOf(target);
    const int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return SystemFailure(errno);
    }
    if (LengthOf(fd) != static_cast<off_t>(bytes.size())) {
        const Outcome failed = LengthOf(fd) < 0
                                   ? SystemFailure(errno)
                                   : Outcome{OutcomeKind::Failed, "its length changed"};
        ::close(fd);
        return failed;
    }
    // The journal complete on the disk is the point after which the new
    // content is the one the file will hold.
    if (Outcome journalled = FileReplace(journal, bytes); !journalled) {
        ::close(fd);
        return journalled;
    }
    const bool written = WriteDifferences(fd, bytes);
    const int error = errno;
    ::close(fd);
    if (!written) {
        // The journal stays: the next FileFinishRewrite completes the file.
        return SystemFailure(error);
    }
    ::unlink(journal.c_str());
    FlushDirectoryOf(target);
    return {};
}

Outcome FileFinishRewrite(const std::string& path) {
    const std::string target = Resolved(path);
    const std::string journal = JournalOf(target);
    const int from = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        return errno == ENOENT ? Outcome{} : SystemFailure(errno);
    }
    const off_t length = LengthOf(from);
    std::vector<std::uint8_t> bytes(length > 0 ? static_cast<std::size_t>(length) : 0);
    const bool read = length >= 0 && ReadAll(from, bytes);
    int error = errno;
    ::close(from);
    if (!read) {
        return SystemFailure(error);
    }
    const int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return SystemFailure(errno);
    }
    // A journal of another length belongs to a file that has since been
    // replaced as a whole: it has nothing left to complete.
    const bool done = LengthOf(fd) != length || WriteDifferences(fd, bytes);
    error = errno;
    ::close(fd);
    if (!done) {
        return SystemFailure(error);
    }
    ::unlink(journal.c_str());
    FlushDirectoryOf(target);
    return {};
}
