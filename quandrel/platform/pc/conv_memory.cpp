/*
 * Emulates conventional memory as one byte array and hands out paragraph-aligned blocks of it,
 * first fit. The block table is kept in segment order and covers the range up to ConvTopSegment
 * without gaps: allocation splits a free block and freeing merges it with its free neighbours.
 */
#include "platform/pc/conv_memory.h"

#include <algorithm>
#include <array>

namespace {

struct ConvBlock {
    uint16_t segment;
    uint32_t paragraphs;
    bool used;
};

// Trivially destructible on purpose: handlers run at exit may still touch it.
std::array<uint8_t, ConvAddressSpace> convMemory{};
constexpr size_t ConvMaxBlocks = 64;
std::array<ConvBlock, ConvMaxBlocks> convBlocks{
    ConvBlock{ConvDefaultFirstSegment, ConvTopSegment - ConvDefaultFirstSegment, false}};
size_t convBlockCount = 1;

void InsertBlock(size_t at, ConvBlock block) {
    std::copy_backward(convBlocks.begin() + static_cast<std::ptrdiff_t>(at),
                       convBlocks.begin() + static_cast<std::ptrdiff_t>(convBlockCount),
                       convBlocks.begin() + static_cast<std::ptrdiff_t>(convBlockCount + 1));
    convBlocks[at] = block;
    ++convBlockCount;
}

void EraseBlock(size_t at) {
    std::copy(convBlocks.begin() + static_cast<std::ptrdiff_t>(at + 1),
              convBlocks.begin() + static_cast<std::ptrdiff_t>(convBlockCount),
              convBlocks.begin() + static_cast<std::ptrdiff_t>(at));
    --convBlockCount;
}

} // namespace

std::optional<FarAddress> ConvAlloc(uint32_t bytes) {
    // Rounds up to whole 16-byte paragraphs, at least one: 0 bytes takes 1 paragraph, 17 bytes
    // takes 2.
    const uint32_t paragraphs = std::max<uint32_t>(1, (bytes + 15) / 16);
    for (size_t i = 0; i < convBlockCount; ++i) {
        ConvBlock& block = convBlocks[i];
        if (block.used || block.paragraphs < paragraphs) {
            continue;
        }
        if (block.paragraphs > paragraphs) {
            // A split needs a free slot in the table; when all 64 are taken the request fails even
            // though memory is free.
            if (convBlockCount == ConvMaxBlocks) {
                return std::nullopt;
            }
            const ConvBlock rest{static_cast<uint16_t>(block.segment + paragraphs),
                                 block.paragraphs - paragraphs, false};
            block.paragraphs = paragraphs;
            InsertBlock(i + 1, rest);
        }
        convBlocks[i].used = true;
        return FarAddress{convBlocks[i].segment, 0};
    }
    return std::nullopt;
}

void ConvFree(FarAddress block) {
    for (size_t i = 0; i < convBlockCount; ++i) {
        // Only a used block named by its segment at offset 0 is freed; any other address is
        // ignored.
        if (!convBlocks[i].used || convBlocks[i].segment != block.segment || block.offset != 0) {
            continue;
        }
        convBlocks[i].used = false;
        // Merging both ways means two free blocks never lie side by side.
        if (i + 1 < convBlockCount && !convBlocks[i + 1].used) {
            convBlocks[i].paragraphs += convBlocks[i + 1].paragraphs;
            EraseBlock(i + 1);
        }
        if (i > 0 && !convBlocks[i - 1].used) {
            convBlocks[i - 1].paragraphs += convBlocks[i].paragraphs;
            EraseBlock(i);
        }
        return;
    }
}

std::span<uint8_t> ConvBytes(uint32_t physical, uint32_t size) {
    // Written as a subtraction so that physical + size cannot overflow; a range ending exactly at
    // ConvAddressSpace is allowed.
    if (physical > ConvAddressSpace || size > ConvAddressSpace - physical) {
        return {};
    }
    return std::span<uint8_t>(convMemory).subspan(physical, size);
}

void ConvReset(uint16_t firstSegment) {
    convMemory.fill(0);
    // A first segment past the top is clamped, leaving one free block of zero paragraphs.
    const uint16_t first = std::min(firstSegment, ConvTopSegment);
    convBlocks[0] = {first, uint32_t{ConvTopSegment} - first, false};
    convBlockCount = 1;
}
