#include "wad/wad_lock.h"

#include "base/files.h"
#include "base/interrupts.h"
#include "base/messages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

struct Lockable {
    const char* path;
    WadUse use;
    int descriptor;
    dev_t device;
    ino_t inode;
};

// How often a waiting run tries the lock again.
constexpr int LockRetryMilliseconds = 20;

// Waits for the lock, saying so first when another run holds it. A signal
// ends the wait. The wait tries again and again rather than blocking in
// flock: a signal that came between the last check and a blocking flock
// would end the wait only at the next signal.
void Lock(const Lockable& file) {
    const int operation = file.use == WadUse::Change ? LOCK_EX : LOCK_SH;
    if (flock(file.descriptor, operation | LOCK_NB) == 0) {
        return;
    }
    if (errno == EWOULDBLOCK) {
        Warn("Waiting for another run to finish with %s", file.path);
        for (;;) {
            InterruptCheck();
            if (flock(file.descriptor, operation | LOCK_NB) == 0) {
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) {
                break;
            }
            InterruptsPause(LockRetryMilliseconds);
        }
    }
    // A file system without locks: the command goes on as without them.
    Warn("Can't lock %s (%s): another run must not use it meanwhile", file.path,
         std::strerror(errno));
}

} // namespace

WadLocks::~WadLocks() {
    // Closing the file releases its lock.
    for (const int descriptor : descriptors) {
        close(descriptor);
    }
}

WadLocks WadLockAll(std::initializer_list<WadUseOf> wads) {
    WadLocks locks;
    std::vector<Lockable> files;
    for (const WadUseOf& wad : wads) {
        if (wad.use == WadUse::Change && !MayChangeFile(wad.path) && errno != ENOENT) {
            FatalError("Can't append to file %s: %s", wad.path, std::strerror(errno));
        }
        // Not blocking: a path naming a pipe must not hang here.
        const int descriptor = open(wad.path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) {
            continue;
        }
        locks.Hold(descriptor);
        struct stat info {};
        if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        // One lock a file, however many of its names the command was given.
        const auto same = std::find_if(files.begin(), files.end(), [&](const Lockable& file) {
            return file.device == info.st_dev && file.inode == info.st_ino;
        });
        if (same != files.end()) {
            same->use = std::max(same->use, wad.use);
            continue;
        }
        files.push_back(Lockable{wad.path, wad.use, descriptor, info.st_dev, info.st_ino});
    }
    std::sort(files.begin(), files.end(), [](const Lockable& a, const Lockable& b) {
        return std::tie(a.device, a.inode) < std::tie(b.device, b.inode);
    });
    for (const Lockable& file : files) {
        Lock(file);
    }
    return locks;
}
