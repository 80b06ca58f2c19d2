// A library the tests preload (LD_PRELOAD) into a program to stand for a
// disk that fills up or a process that is killed, without changing the
// program. It wraps the calls that change files: stdio writes, flushes and
// closes of streams open for writing, write and pwrite, fsync, ftruncate,
// and the naming calls rename, link, remove and unlink. Standard input,
// output and error are left alone.
//
// Environment:
//   DISK_FAULT_LOG=path     appends a line "number call grows bytes offset
//                           target" for every wrapped call, before it is
//                           carried out (grows: 1 when the call needs new
//                           space, its data reaching past the file's end;
//                           offset: where a write lands, else -1)
//   DISK_FAULT_KILL_AT=n    the process kills itself (SIGKILL) just before
//                           the n-th wrapped call (counted from 1)
//   DISK_FAULT_SIGNAL=s     instead of the kill, signal s (a number, such as
//                           2 for SIGINT) is sent to the process once, just
//                           before the n-th call, which then goes ahead: a
//                           signal that the program handles, arriving at
//                           that point
//   DISK_FAULT_SIGNAL_WAITING=s
//                           signal s is sent to the process once, just
//                           before it tries for the second time a lock
//                           (flock) that another process holds: the moment
//                           a program has found it must wait and goes on to
//                           wait (flock is not counted among the calls)
//   DISK_FAULT_FULL_AT=n    from the n-th wrapped call on the disk is full:
//                           every call that needs new space fails with
//                           ENOSPC, its data dropped; rewriting bytes a file
//                           has, syncing, cutting and naming still work, as
//                           on a real full disk
//
// Under AddressSanitizer the sanitizer's own wrappers come after these ones;
// its check that it is loaded first must be off (verify_asan_link_order=0).
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

long Setting(const char* name) {
    const char* text = std::getenv(name);
    return text == nullptr ? 0 : std::strtol(text, nullptr, 10);
}

struct Plan {
    bool read = false;
    long killAt = 0;
    long signal = 0; // sent at killAt instead of SIGKILL
    long fullAt = 0;
    long signalWaiting = 0; // sent at the second try of a lock held by another
    long heldTries = 0;
    int logFd = -1;
    long calls = 0;
};

Plan& CurrentPlan() {
    static Plan plan;
    if (!plan.read) {
        plan.read = true;
        plan.killAt = Setting("DISK_FAULT_KILL_AT");
        plan.signal = Setting("DISK_FAULT_SIGNAL");
        plan.fullAt = Setting("DISK_FAULT_FULL_AT");
        plan.signalWaiting = Setting("DISK_FAULT_SIGNAL_WAITING");
        const char* log = std::getenv("DISK_FAULT_LOG");
        if (log != nullptr && *log != '\0') {
            plan.logFd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        }
    }
    return plan;
}

// One wrapped call: what it is, where its data goes.
struct Call {
    const char* name;
    char target[4096];
    long long bytes = 0;
    long long offset = -1; // where a write lands
    bool grows = false;    // its data reaches past the file's end
};

enum class Outcome { Proceed, DiskFull };

// Counts the call, logs it, and kills the process or reports a full disk
// when the plan says so.
Outcome Count(const Call& call) {
    Plan& plan = CurrentPlan();
    ++plan.calls;
    if (plan.logFd >= 0) {
        char line[4200];
        const int length =
            std::snprintf(line, sizeof line, "%ld %s %d %lld %lld %s\n", plan.calls, call.name,
                          call.grows ? 1 : 0, call.bytes, call.offset, call.target);
        if (length > 0) {
            // Straight to the system: the wrapper of write below would count it.
            syscall(SYS_write, plan.logFd, line, static_cast<std::size_t>(length));
        }
    }
    if (plan.killAt > 0 && plan.signal == 0 && plan.calls >= plan.killAt) {
        raise(SIGKILL);
    }
    if (plan.killAt > 0 && plan.signal != 0 && plan.calls == plan.killAt) {
        raise(static_cast<int>(plan.signal));
    }
    if (call.grows && plan.fullAt > 0 && plan.calls >= plan.fullAt) {
        return Outcome::DiskFull;
    }
    return Outcome::Proceed;
}

Call Named(const char* name, const char* path) {
    Call call{name, {}};
    std::snprintf(call.target, sizeof call.target, "%s", path);
    return call;
}

// A call on an open file; a write of `bytes` at `offset` when offset >= 0.
Call OnFile(const char* name, int fd, long long bytes, long long offset) {
    Call call{name, {}};
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, call.target, sizeof call.target - 1);
    call.target[length > 0 ? length : 0] = '\0';
    if (length <= 0) {
        std::snprintf(call.target, sizeof call.target, "fd%d", fd);
    }
    call.bytes = bytes;
    call.offset = offset;
    struct stat info {};
    if (offset >= 0 && bytes > 0 && fstat(fd, &info) == 0) {
        call.grows = offset + bytes > static_cast<long long>(info.st_size);
    }
    return call;
}

// A stream that may hold data for a file: open for writing, not a standard one.
bool FileStream(std::FILE* stream) {
    return stream != nullptr && __fwritable(stream) != 0 && fileno(stream) > 2;
}

// The data a stream holds back, which a flush or close writes.
Call Pending(const char* name, std::FILE* stream) {
    const auto pending = static_cast<long long>(__fpending(stream));
    Call call = OnFile(name, fileno(stream), pending, ftello(stream) - pending);
    call.offset = -1; // not a write of the program's own
    return call;
}

bool Full(const Call& call) {
    if (Count(call) == Outcome::DiskFull) {
        errno = ENOSPC;
        return true;
    }
    return false;
}

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

std::size_t fwrite(const void* data, std::size_t size, std::size_t count, std::FILE* stream) {
    static auto next =
        Next<std::size_t (*)(const void*, std::size_t, std::size_t, std::FILE*)>("fwrite");
    if (FileStream(stream) && Full(OnFile("fwrite", fileno(stream),
                                          static_cast<long long>(size * count), ftello(stream)))) {
        return 0;
    }
    return next(data, size, count, stream);
}

int fflush(std::FILE* stream) {
    static auto next = Next<int (*)(std::FILE*)>("fflush");
    if (FileStream(stream) && Full(Pending("fflush", stream))) {
        __fpurge(stream);
        return EOF;
    }
    return next(stream);
}

int fclose(std::FILE* stream) {
    static auto next = Next<int (*)(std::FILE*)>("fclose");
    if (FileStream(stream) && Full(Pending("fclose", stream))) {
        __fpurge(stream);
        next(stream);
        errno = ENOSPC;
        return EOF;
    }
    return next(stream);
}

ssize_t write(int fd, const void* data, std::size_t size) {
    static auto next = Next<ssize_t (*)(int, const void*, std::size_t)>("write");
    if (fd > 2 && Full(OnFile("write", fd, static_cast<long long>(size), lseek(fd, 0, SEEK_CUR)))) {
        return -1;
    }
    return next(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) {
    static auto next = Next<ssize_t (*)(int, const void*, std::size_t, off_t)>("pwrite");
    if (fd > 2 && Full(OnFile("pwrite", fd, static_cast<long long>(size), offset))) {
        return -1;
    }
    return next(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, std::size_t size, off_t offset) {
    static auto next = Next<ssize_t (*)(int, const void*, std::size_t, off_t)>("pwrite64");
    if (fd > 2 && Full(OnFile("pwrite", fd, static_cast<long long>(size), offset))) {
        return -1;
    }
    return next(fd, data, size, offset);
}

int fsync(int fd) {
    static auto next = Next<int (*)(int)>("fsync");
    Count(OnFile("fsync", fd, 0, -1));
    return next(fd);
}

int fdatasync(int fd) {
    static auto next = Next<int (*)(int)>("fdatasync");
    Count(OnFile("fdatasync", fd, 0, -1));
    return next(fd);
}

int ftruncate(int fd, off_t length) {
    static auto next = Next<int (*)(int, off_t)>("ftruncate");
    Count(OnFile("ftruncate", fd, static_cast<long long>(length), -1));
    return next(fd, length);
}

int ftruncate64(int fd, off_t length) {
    static auto next = Next<int (*)(int, off_t)>("ftruncate64");
    Count(OnFile("ftruncate", fd, static_cast<long long>(length), -1));
    return next(fd, length);
}

int rename(const char* from, const char* to) {
    static auto next = Next<int (*)(const char*, const char*)>("rename");
    Count(Named("rename", to));
    return next(from, to);
}

int link(const char* from, const char* to) {
    static auto next = Next<int (*)(const char*, const char*)>("link");
    Count(Named("link", to));
    return next(from, to);
}

int remove(const char* path) {
    static auto next = Next<int (*)(const char*)>("remove");
    Count(Named("remove", path));
    return next(path);
}

int unlink(const char* path) {
    static auto next = Next<int (*)(const char*)>("unlink");
    Count(Named("unlink", path));
    return next(path);
}

int flock(int fd, int operation) {
    static auto next = Next<int (*)(int, int)>("flock");
    Plan& plan = CurrentPlan();
    if (plan.signalWaiting == 0 || (operation & LOCK_UN) != 0) {
        return next(fd, operation);
    }
    if (next(fd, operation | LOCK_NB) == 0) {
        return 0;
    }
    const int error = errno;
    if (error == EWOULDBLOCK && ++plan.heldTries == 2) {
        raise(static_cast<int>(plan.signalWaiting));
    }
    if (error != EWOULDBLOCK || (operation & LOCK_NB) != 0) {
        errno = error;
        return -1;
    }
    return next(fd, operation);
}

} // extern "C"
