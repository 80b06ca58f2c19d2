#pragma once
// The faults a user's disk gives, for the tests of both programs: a file
// system that fills up, and a process killed half-way through a command.
//
// A full file system is a small tmpfs mounted in a scratch directory where
// the machine allows it (root, and no container refusing mount). The fault
// library (fault_shim.cpp), preloaded into the program, stands in for it with
// writes that need new space failing with ENOSPC, and kills the program
// (SIGKILL) just before a chosen call that changes a file, so that every
// point of a command is reached by counting calls, not by guessing times.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "testing/temp_dir.h"

// A file as the tests compare it: its bytes and permission bits.
struct FileState {
    std::vector<std::uint8_t> bytes;
    std::filesystem::perms perms = std::filesystem::perms::none;
    bool operator==(const FileState&) const = default;
};
using Files = std::map<std::string, FileState>;

// Every file of a directory.
Files Snapshot(const std::filesystem::path& where);
// Makes the directory hold exactly these files, all with one old time stamp
// (which a restoration record keeps, so that runs can be compared).
void PutBack(const std::filesystem::path& where, const Files& files);
// How `now` differs from `expected`, in a line; empty when it does not.
std::string Differences(const Files& expected, const Files& now);
// The bytes of all files together.
long long TotalSize(const Files& files);

// One call that changes a file, as the fault library logs it.
struct FileCall {
    long number = 0;       // the first call is 1
    std::string call;      // fwrite, fflush, fclose, write, pwrite, fsync, ftruncate, rename, ...
    bool grows = false;    // it needs new space (a full disk makes it fail)
    long long bytes = 0;   // the data it carries (ftruncate: the new length)
    long long offset = -1; // where a write lands in the file, else -1
    std::string target;    // the file's path
};

// What the fault library does in one run; 0 and empty: nothing.
struct FaultPlan {
    std::string log; // the file the calls are logged to
    long killAt = 0; // the program is killed just before this call
    long fullAt = 0; // from this call on the disk is full
    int signal = 0;  // when not 0: at killAt the program gets this signal once instead
    // When not 0: the program gets this signal once, just as it goes on to
    // wait for a lock another process holds (its second try of it).
    int signalWaiting = 0;
};

// The environment that preloads the fault library with the plan.
std::vector<std::pair<std::string, std::string>> FaultEnvironment(const FaultPlan& plan);

std::vector<FileCall> ReadFileCalls(const std::filesystem::path& log);

// The calls to stop a run at: the first and the last of each kind of step
// (a flush, a sync, a cut, a new name: the same call on the same file), the
// first and the last data write on each file, and the first data write of
// each of the `marks`, the offsets worth stopping at in the file named `name`
// (the new data, the record, the directory, the header...). With
// `growingOnly`, only calls that need new space.
std::vector<long> FaultPoints(const std::vector<FileCall>& calls, const std::string& name,
                              const std::vector<long long>& marks, bool growingOnly);

// The text of a call, for failure messages.
std::string Describe(const FileCall& call);

// The exit code a child killed with SIGKILL ends with (RunChild's count).
inline constexpr int KilledExitCode = 128 + 9;

// A tmpfs of a given size, mounted in a new scratch directory when the
// machine allows; unmounted and removed, with everything in it, when the
// object goes (also when the test fails).
class ScratchFileSystem {
  public:
    explicit ScratchFileSystem(long long size);
    ~ScratchFileSystem();
    ScratchFileSystem(const ScratchFileSystem&) = delete;
    ScratchFileSystem& operator=(const ScratchFileSystem&) = delete;

    bool Mounted() const { return mounted; }
    // Why the file system could not be mounted.
    const std::string& Refusal() const { return refusal; }
    // A directory inside the file system for the test's files.
    std::filesystem::path Directory() const { return root.Path() / "files"; }
    // Takes up the space, but `bytes` (rounded down to whole blocks), with a
    // file of its own beside Directory().
    void LeaveFree(long long bytes);
    long long FreeBytes() const;

  private:
    TempDir root;
    bool mounted = false;
    std::string refusal;
};
