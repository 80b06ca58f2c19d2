/*
 * Helpers for crash and full-disk tests: they copy a directory's files, put them back and compare
 * them, build the environment that preloads the fault library, parse its call log and pick the
 * call numbers at which to stop a run. The pieces connect through data. The log named in a
 * FaultPlan is read by ReadFileCalls. FaultPoints turns those calls into numbers for a plan's
 * killAt or fullAt, and Snapshot, PutBack and Differences compare the directory before and after
 * such a run. ScratchFileSystem mounts a sized tmpfs in a TempDir and can fill it to leave a
 * chosen amount free.
 */
#include "testing/disk_faults.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// AddressSanitizer wants its library loaded first; the fault library goes
// first so that its wrappers see the program's calls before the sanitizer's.
std::string SanitizerOptions() {
    const char* options = std::getenv("ASAN_OPTIONS");
    std::string text = options == nullptr ? "" : options;
    // Appends to any existing options with a colon; for example "detect_leaks=0" becomes
    // "detect_leaks=0:verify_asan_link_order=0".
    return text + (text.empty() ? "" : ":") + "verify_asan_link_order=0";
}

bool DataWrite(const FileCall& call) {
    // The log gives offset -1 for every call that is not a data write.
    return call.offset >= 0;
}

bool Writes(const FileCall& call, long long mark) {
    // The range is half-open: a 10-byte write at offset 100 covers marks 100 to 109, not 110.
    return DataWrite(call) && call.offset <= mark && mark < call.offset + call.bytes;
}

bool Names(const FileCall& call, const std::string& name) {
    // Compares only the last path component, so the file is matched whatever directory it was
    // written under.
    return fs::path(call.target).filename() == name;
}

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

std::string Octal(fs::perms perms) {
    char text[8];
    // Example: owner read and write only gives "0600".
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(perms));
    return text;
}

} // namespace

Files Snapshot(const fs::path& where) {
    Files files;
    for (const auto& entry : fs::directory_iterator(where)) {
        files[entry.path().filename().string()] =
            FileState{ReadAll(entry.path()), entry.status().permissions()};
    }
    return files;
}

void PutBack(const fs::path& where, const Files& files) {
    // Clearing the directory first drops files that are not in the set.
    fs::remove_all(where);
    fs::create_directories(where);
    for (const auto& [name, file] : files) {
        const fs::path path = where / name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.bytes.data()),
                  static_cast<std::streamsize>(file.bytes.size()));
        out.close();
        // Checked after close, so a failure of the final flush is caught too.
        if (!out) {
            throw std::runtime_error("cannot write " + path.string());
        }
        // The mode is set after the bytes are written, so a read-only mode cannot block the write.
        fs::permissions(path, file.perms);
        // Access and modification times both get the same fixed seconds count on every restore.
        const timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
        utimes(path.c_str(), old);
    }
}

std::string Differences(const Files& expected, const Files& now) {
    std::string text;
    // Reports at most one difference per file, bytes before mode; "a has other bytes (10 for 12)"
    // means 10 found where 12 were expected.
    for (const auto& [name, file] : expected) {
        const auto found = now.find(name);
        if (found == now.end()) {
            text += name + " is missing; ";
        } else if (found->second.bytes != file.bytes) {
            text += name + " has other bytes (" + std::to_string(found->second.bytes.size()) +
                    " for " + std::to_string(file.bytes.size()) + "); ";
        } else if (found->second.perms != file.perms) {
            text += name + " has mode " + Octal(found->second.perms) + " for " + Octal(file.perms) +
                    "; ";
        }
    }
    for (const auto& [name, file] : now) {
        if (expected.count(name) == 0) {
            text += name + " was added; ";
        }
    }
    return text;
}

long long TotalSize(const Files& files) {
    long long total = 0;
    for (const auto& [name, file] : files) {
        total += static_cast<long long>(file.bytes.size());
    }
    return total;
}

std::vector<std::pair<std::string, std::string>> FaultEnvironment(const FaultPlan& plan) {
    // Plan fields left at 0 are still passed, as "0".
    return {
        {"LD_PRELOAD", DISK_FAULT_SHIM},
        {"ASAN_OPTIONS", SanitizerOptions()},
        {"DISK_FAULT_LOG", plan.log},
        {"DISK_FAULT_KILL_AT", std::to_string(plan.killAt)},
        {"DISK_FAULT_SIGNAL", std::to_string(plan.signal)},
        {"DISK_FAULT_FULL_AT", std::to_string(plan.fullAt)},
        {"DISK_FAULT_SIGNAL_WAITING", std::to_string(plan.signalWaiting)},
    };
}

std::vector<FileCall> ReadFileCalls(const fs::path& log) {
    std::vector<FileCall> calls;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        FileCall call;
        int grows = 0;
        // A line holds the number, the call name, the grows flag as 0 or 1, the bytes and the
        // offset; the target is the rest of the line, so paths with spaces stay whole.
        fields >> call.number >> call.call >> grows >> call.bytes >> call.offset;
        std::getline(fields >> std::ws, call.target);
        call.grows = grows != 0;
        calls.push_back(call);
    }
    return calls;
}

std::vector<long> FaultPoints(const std::vector<FileCall>& calls, const std::string& name,
                              const std::vector<long long>& marks, bool growingOnly) {
    std::vector<bool> chosen(calls.size(), false);
    // A step is a call that is no data write of the program (a flush, a sync,
    // a cut, a name); a row of like steps (flushes between the pieces of a
    // table written in place) is stopped at its first and its last.
    const auto key = [](const FileCall& call) {
        // For example, fflush on /d/db gives "fflush /d/db" and a growing ftruncate gives
        // "ftruncate+ /d/db", so growing and non-growing calls count as different kinds.
        return call.call + (call.grows ? "+" : "") + " " + call.target;
    };
    std::map<std::string, std::size_t> lastStep;
    std::map<std::string, std::size_t> lastWrite;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const FileCall& call = calls[i];
        // Data writes are grouped by target alone and other steps by key; the first call of a
        // group is chosen here, and the last one after the loop. For example, fsync a, write a,
        // fsync a chooses all three.
        std::map<std::string, std::size_t>& last = DataWrite(call) ? lastWrite : lastStep;
        const std::string what = DataWrite(call) ? call.target : key(call);
        if (last.count(what) == 0) {
            chosen[i] = true;
        }
        last[what] = i;
    }
    for (const auto& row : {lastStep, lastWrite}) {
        for (const auto& [what, index] : row) {
            chosen[index] = true;
        }
    }
    // Each mark adds the earliest data write to the named file that covers that offset; a mark
    // that no write covers adds nothing.
    for (const long long mark : marks) {
        const auto first = std::find_if(calls.begin(), calls.end(), [&](const FileCall& call) {
            return Names(call, name) && Writes(call, mark);
        });
        if (first != calls.end()) {
            chosen[static_cast<std::size_t>(first - calls.begin())] = true;
        }
    }
    std::vector<long> points;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // growingOnly filters after the choice, so a dropped point is not replaced; the result
        // lists call numbers in log order.
        if (chosen[i] && (calls[i].grows || !growingOnly)) {
            points.push_back(calls[i].number);
        }
    }
    return points;
}

std::string Describe(const FileCall& call) {
    // Example: "call 7: pwrite of 512 bytes at 4096 on /d/db".
    std::string text = "call " + std::to_string(call.number) + ": " + call.call + " of " +
                       std::to_string(call.bytes) + " bytes";
    if (DataWrite(call)) {
        text += " at " + std::to_string(call.offset);
    }
    return text + " on " + call.target;
}

ScratchFileSystem::ScratchFileSystem(long long size) {
    const std::string options = "size=" + std::to_string(size) + ",mode=0755";
    // On failure the errno text is kept and the object works as a plain directory.
    if (mount("tmpfs", root.Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
        mounted = true;
    } else {
        refusal = std::strerror(errno);
    }
    // Created either way: inside the tmpfs when mounted, otherwise in the TempDir itself.
    fs::create_directory(Directory());
}

ScratchFileSystem::~ScratchFileSystem() {
    if (mounted) {
        // Detached, so that a file a failed test left open cannot keep it.
        umount2(root.Path().c_str(), MNT_DETACH);
    }
}

long long ScratchFileSystem::FreeBytes() const {
    struct statvfs info {};
    if (statvfs(root.Path().c_str(), &info) != 0) {
        // A failure reports 0 free bytes, which makes LeaveFree write nothing.
        return 0;
    }
    // Example: 100 available blocks of 4096 bytes give 409600.
    return static_cast<long long>(info.f_bavail) * static_cast<long long>(info.f_frsize);
}

void ScratchFileSystem::LeaveFree(long long bytes) {
    if (!mounted) {
        throw std::logic_error("only a file system of its own may be filled up");
    }
    const fs::path filler = root.Path() / "filler";
    // The old filler is removed first, so free space is measured without it and repeated calls
    // reset the level instead of adding to it.
    fs::remove(filler);
    // Example: with 1048576 free and bytes 4096, left is 1044480, written in pieces of at most
    // 65536; if bytes exceeds the free space, left is negative and the filler stays empty.
    long long left = FreeBytes() - bytes;
    const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::runtime_error("cannot create " + filler.string());
    }
    static const std::vector<char> zeros(1 << 16, 0);
    while (left > 0) {
        const auto piece = static_cast<std::size_t>(std::min<long long>(left, zeros.size()));
        const ssize_t written = write(fd, zeros.data(), piece);
        // Stops at the first write that fails or writes nothing, for example ENOSPC once the tmpfs
        // is full.
        if (written <= 0) {
            break; // full already
        }
        left -= written;
    }
    close(fd);
}
