/*
 * Opens the main WAD, leaving it open, and returns the PNAMES entry that WadReadEntry reads, or
 * stops.
 */
#include "pnames/main_pnames.h"

#include "base/messages.h"
#include "wad/wad_file.h"

MemBlock<std::uint8_t> MainWadOpenPnames(WadFile& main, const char* path) {
    WadOpenRead(main, path);
    const std::int32_t index = WadFindEntry(main, "PNAMES");
    if (index < 0) {
        FatalError("Can't find PNAMES in main WAD");
    }
    return WadReadEntry(main, index);
}
