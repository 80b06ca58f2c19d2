/*
 * Wraps malloc, realloc and free so that a failed allocation ends the program through FatalError
 * and a requested size below 1 is warned about and raised to 1. While tracking is on, every block
 * handed out is kept in a set and dropped from it when resized or released, so MemReleaseAll frees
 * exactly what is still outstanding. MemMove copies byte by byte upward with fixed size bounds.
 */
#include "base/memory.h"

#include "base/messages.h"

#include <cstdlib>
#include <unordered_set>

namespace {

bool tracking = false;
std::unordered_set<void*> trackedBlocks;

void Track(void* block) {
    if (tracking) {
        trackedBlocks.insert(block);
    }
}

void Untrack(void* block) {
    if (tracking) {
        trackedBlocks.erase(block);
    }
}

std::int32_t CheckedSize(std::int32_t size) {
    if (size < 1) {
        Warn("Attempt to allocate %d bytes", size);
        return 1;
    }
    return size;
}

} // namespace

void* MemAlloc(std::int32_t size) {
    size = CheckedSize(size);
    void* block = std::malloc(static_cast<std::size_t>(size));
    if (block == nullptr) {
        FatalError("Out of memory (Needed %d bytes)", size);
    }
    Track(block);
    return block;
}

void* MemResize(void* block, std::int32_t size) {
    size = CheckedSize(size);
    // realloc may move or free the old address, so it leaves the set before the call and the
    // address returned is recorded after it.
    Untrack(block);
    void* resized = std::realloc(block, static_cast<std::size_t>(size));
    if (resized == nullptr) {
        FatalError("Out of memory (Needed %d bytes)", size);
    }
    Track(resized);
    return resized;
}

void MemRelease(void* block) {
    Untrack(block);
    std::free(block);
}

void MemTrackBlocks(bool on) {
    tracking = on;
    // Turning tracking on or off forgets the earlier record, so blocks given out before it are
    // never freed by MemReleaseAll.
    trackedBlocks.clear();
}

void MemReleaseAll() {
    for (void* block : trackedBlocks) {
        std::free(block);
    }
    trackedBlocks.clear();
}

void MemMove(void* destination, const void* source, std::int32_t size) {
    if (size < 0) {
        InternalBug("MovInf");
    }
    if (size == 0) {
        return;
    }
    if (size > 65535) {
        InternalBug("MovSup");
    }
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    // Copying from the lowest address up lets the destination overlap the source when it lies
    // below it.
    for (std::int32_t i = 0; i < size; ++i) {
        to[i] = from[i];
    }
}
