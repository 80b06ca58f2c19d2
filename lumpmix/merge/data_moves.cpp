/*
 * Both functions rewrite the entries of target.dir whose start carries ForeignMark.
 * CopyMarkedEntries copies each marked entry's bytes separately, while AppendWholeWad copies the
 * source's whole image once and shifts each marked start by the image's base.
 */
#include "merge/data_moves.h"

#include "base/messages.h"
#include "ident/entry_lists.h"

void CopyMarkedEntries(WadFile& target, WadFile& source) {
    for (std::int32_t i = 0; i < target.entryCount; ++i) {
        WadEntry& entry = target.dir[i];
        if (!IsForeign(entry)) {
            continue;
        }
        WadAlign4(target);
        // Taken after aligning, so the entry points at its copied bytes rather than at padding.
        const std::int32_t start = WadGetWritePos(target);
        WadCopyBytes(target, source, UnmarkedStart(entry), entry.size);
        entry.start = start;
    }
}

std::int32_t AppendWholeWad(WadFile& target, WadFile& source, std::int32_t& size) {
    WadAlign4(target);
    const std::int32_t base = WadGetWritePos(target);
    size = source.maxPos;
    // Offsets are signed 32-bit: a copy reaching 2 GiB could not be pointed at.
    if (static_cast<std::int64_t>(base) + size >= 0x80000000LL) {
        FatalError("Too big WADs");
    }
    WadCopyBytes(target, source, 0, size);
    for (std::int32_t i = 0; i < target.entryCount; ++i) {
        WadEntry& entry = target.dir[i];
        if (IsForeign(entry)) {
            // An unmarked start of 12 with a base of 4096 gives 4108.
            entry.start = UnmarkedStart(entry) + base;
        }
    }
    return base;
}
