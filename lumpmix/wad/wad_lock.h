#pragma once
// Runs of the tool that use the same WAD at the same time take turns. Before
// it reads any WAD, a command locks every WAD it uses: those it changes (in
// place, or by -restor) exclusively, those it only reads shared, so that no
// run reads a WAD while another changes it. It holds the locks to its end. A
// WAD that another run holds is waited for, saying so on standard error; the
// second run then works on what the first left. The locks are the system's
// (flock, on the file whatever its path or link): they go with the process,
// also when it is killed.

#include <initializer_list>
#include <vector>

enum class WadUse {
    Read,   // only read: other runs may read it meanwhile
    Change, // changed: no other run may read or change it meanwhile
};

struct WadUseOf {
    const char* path;
    WadUse use;
};

// The locks of one command; released when it goes.
class WadLocks {
  public:
    WadLocks() = default;
    WadLocks(const WadLocks&) = delete;
    WadLocks& operator=(const WadLocks&) = delete;
    WadLocks(WadLocks&& other) noexcept : descriptors(std::move(other.descriptors)) {
        other.descriptors.clear();
    }
    WadLocks& operator=(WadLocks&&) = delete;
    ~WadLocks();

    void Hold(int descriptor) { descriptors.push_back(descriptor); }

  private:
    std::vector<int> descriptors;
};

// Locks the WADs, all in one fixed order (that of the files themselves), so
// that two runs that lock the same WADs the other way round never wait for
// each other. A WAD to be changed must be one the user may change
// (MayChangeFile): otherwise the program stops with "Can't append to file
// <path>: <reason>" before anything is read. A path that names no file is
// left to the command, which reports it when it opens the WAD.
WadLocks WadLockAll(std::initializer_list<WadUseOf> wads);
