#include "platform/dos/file_replace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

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
std::string TemporaryBeside(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return target.substr(0, start) + target.substr(start, 64) + ".quandrel-new";
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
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
    }
    return true;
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

std::string FileReplaceRefusal(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return "";
    }
    if (S_ISDIR(info.st_mode)) {
        return "it is a directory";
    }
    if (::access(path.c_str(), W_OK) != 0 || (info.st_mode & 0222) == 0) {
        return "it is read-only";
    }
    return "";
}

bool FileReplace(const std::string& path, std::span<const std::uint8_t> bytes, std::string& why) {
    const std::string target = Resolved(path);
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    const std::string temporary = TemporaryBeside(target);
    ::unlink(temporary.c_str()); // left over from a save that was interrupted
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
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
        why = std::strerror(error);
        ::unlink(temporary.c_str());
        return false;
    }
    FlushDirectoryOf(target);
    return true;
}
