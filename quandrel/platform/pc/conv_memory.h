#pragma once

#include "platform/pc/layer.h"

// The real-mode PC's first megabyte: conventional memory addressed by
// segment:offset, with the DOS memory allocator over the free 640 KiB. Device
// emulations (the DMA controller) read it by physical address.

#include <cstdint>
#include <optional>
#include <span>

struct FarAddress {
    uint16_t segment = 0;
    uint16_t offset = 0;
};

constexpr uint32_t ConvAddressSpace = 0x100000; // 20 address lines
constexpr uint16_t ConvTopSegment = 0xA000;     // video memory starts here
// Where a small DOS program's free memory starts by default.
constexpr uint16_t ConvDefaultFirstSegment = 0x1A3F;

inline uint32_t FarPhysical(FarAddress a) {
    return (uint32_t{a.segment} << 4) + a.offset;
}
// The normalised far address (offset 0..15) of a physical address below 1 MiB.
inline FarAddress FarFromPhysical(uint32_t physical) {
    return {static_cast<uint16_t>(physical >> 4), static_cast<uint16_t>(physical & 15)};
}

// Allocates a block of at least `bytes` bytes, paragraph aligned, first fit.
std::optional<FarAddress> ConvAlloc(uint32_t bytes);
// Releases a block returned by ConvAlloc; other addresses are ignored.
void ConvFree(FarAddress block);
// The bytes at [physical, physical + size), or an empty span when any of
// them lies outside the address space.
std::span<uint8_t> ConvBytes(uint32_t physical, uint32_t size);
// Empties the allocator (memory from `firstSegment` to 0xA000 free) and
// zeroes the whole megabyte.
void ConvReset(uint16_t firstSegment = ConvDefaultFirstSegment);
