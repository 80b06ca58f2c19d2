#include "wad/wad_map.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <vector>

namespace {

bool mapsUsed = true;

struct Region {
    void* start;
    std::size_t length;
};
// Every live map, for the handler of SIGBUS and for the clean-up at a fatal end.
std::vector<Region> regions;

// Set by the handler when a map lost its file; a read that sees it fails.
volatile std::sig_atomic_t mapLost = 0;

struct sigaction previousBusAction {};
bool busHandlerInstalled = false;

// A read from a map whose file was cut short by another program: the whole
// map is replaced with zero pages, so that the copy that faulted completes,
// and the read that made it is refused after it. A fault elsewhere is raised
// again under the handler that was there before.
void OnBusError(int, siginfo_t* info, void*) {
    const auto* address = static_cast<const unsigned char*>(info->si_addr);
    for (const Region& region : regions) {
        const auto* start = static_cast<const unsigned char*>(region.start);
        if (address >= start && address < start + region.length &&
            mmap(region.start, region.length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
                 -1, 0) != MAP_FAILED) {
            mapLost = 1;
            return;
        }
    }
    sigaction(SIGBUS, &previousBusAction, nullptr);
}

void InstallBusHandler() {
    if (busHandlerInstalled) {
        return;
    }
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    busHandlerInstalled = sigaction(SIGBUS, &action, &previousBusAction) == 0;
}

// A page read from a mapped file brings in the pages around it that the
// system has cached, up to a block of this size (its default).
constexpr std::int64_t PagesBroughtIn = 64 * 1024;

// Counts the blocks a read may have brought in.
void NotePagesRead(WadMap& map, std::int64_t position, std::int64_t size) {
    const std::int64_t first = position / PagesBroughtIn;
    const std::int64_t last = (position + size - 1) / PagesBroughtIn;
    map.pagesHeld += (last - first + (first == map.lastBlock ? 0 : 1)) * PagesBroughtIn;
    map.lastBlock = last;
}

} // namespace

bool WadMapOpen(WadMap& map, int fd) {
    map = WadMap{};
    struct stat info {};
    if (!mapsUsed || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        return false;
    }
    InstallBusHandler();
    if (!busHandlerInstalled) {
        return false;
    }
    const auto length = static_cast<std::size_t>(info.st_size);
    void* start = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    if (start == MAP_FAILED) {
        return false;
    }
    regions.push_back(Region{start, length});
    map.bytes = static_cast<const unsigned char*>(start);
    map.length = static_cast<std::int64_t>(info.st_size);
    return true;
}

bool WadMapRead(WadMap& map, void* buffer, std::int64_t position, std::int64_t size) {
    if (position < 0 || size < 0 || position > map.length - size) {
        return false;
    }
    std::memcpy(buffer, map.bytes + position, static_cast<std::size_t>(size));
    // The flag is looked at only once the copy is done.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const bool read = mapLost == 0;
    if (size > 0) {
        NotePagesRead(map, position, size);
    }
    return read;
}

bool WadMapFull(const WadMap& map) {
    return map.pagesHeld > WadMapPagesKept;
}

void WadMapClose(WadMap& map) {
    if (map.bytes == nullptr) {
        return;
    }
    void* start = const_cast<unsigned char*>(map.bytes);
    const auto found = std::find_if(regions.begin(), regions.end(), [start](const Region& region) {
        return region.start == start;
    });
    if (found != regions.end()) {
        munmap(found->start, found->length);
        regions.erase(found);
    }
    if (regions.empty()) {
        mapLost = 0;
    }
    map = WadMap{};
}

void WadMapCloseAll() {
    for (const Region& region : regions) {
        munmap(region.start, region.length);
    }
    regions.clear();
    mapLost = 0;
}

void WadMapUse(bool on) {
    mapsUsed = on;
}
