#pragma once
// Checked memory blocks: a failed allocation ends the program, so callers
// never test for null.

#include <cstdint>
#include <memory>

// A new block of `size` bytes; a size below 1 is warned about and becomes 1.
void* MemAlloc(std::int32_t size);
// The block resized to `size` bytes, contents kept up to the smaller size.
void* MemResize(void* block, std::int32_t size);
void MemRelease(void* block);
// Keeps a record of the blocks given out and not yet released, so that
// MemReleaseAll can free what a command held when it ended early (a fuzz
// target turns the program's fatal end into a return). Off by default.
void MemTrackBlocks(bool on);
// Releases every block recorded and not yet released.
void MemReleaseAll();
// Copies `size` bytes (0 to 65535) in ascending address order, so closing a
// gap inside one array by moving its tail down is safe.
void MemMove(void* destination, const void* source, std::int32_t size);

// Releases a block from MemAlloc: the deleter of the owners below.
struct MemReleaser {
    void operator()(void* block) const { MemRelease(block); }
};

// A block from MemAlloc holding `count` values of T, and its one owner: the
// block is released when the owner goes, and moves, never copies, with it.
template <typename T>
struct MemBlock {
    std::unique_ptr<T[], MemReleaser> data;
    std::int32_t count = 0;

    T& operator[](std::int32_t i) const { return data[i]; }
};

// A new block of `count` values of T (contents undefined).
template <typename T>
MemBlock<T> MemAllocBlock(std::int32_t count) {
    const auto size = static_cast<std::int32_t>(count * sizeof(T));
    return MemBlock<T>{std::unique_ptr<T[], MemReleaser>(static_cast<T*>(MemAlloc(size))), count};
}

// The block resized to `count` values, contents kept up to the smaller count.
template <typename T>
void MemResizeBlock(MemBlock<T>& block, std::int32_t count) {
    T* resized =
        static_cast<T*>(MemResize(block.data.get(), static_cast<std::int32_t>(count * sizeof(T))));
    static_cast<void>(block.data.release());
    block.data.reset(resized);
    block.count = count;
}
