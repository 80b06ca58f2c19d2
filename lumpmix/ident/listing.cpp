/*
 * Reads the main WAD's PNAMES data, then reuses the same WadFile to open the WAD being listed. It
 * gives each entry a kind by the PWAD or main-WAD rules and prints the entries the mask selects,
 * with their sizes and descriptions.
 */
#include "ident/listing.h"

#include "base/memory.h"
#include "base/messages.h"
#include "ident/describe.h"
#include "ident/identify.h"
#include "pnames/main_pnames.h"
#include "wad/wad_file.h"
#include "wad/wad_lock.h"

void ListWadDirectory(const char* mainWadPath, const char* pwadPath, SelectMask mask) {
    const char* listed = pwadPath != nullptr ? pwadPath : mainWadPath;
    // Not read while another run changes either.
    const WadLocks locks = WadLockAll({{mainWadPath, WadUse::Read}, {listed, WadUse::Read}});
    WadFile wad;
    MemBlock<std::uint8_t> pnames = MainWadOpenPnames(wad, mainWadPath);
    // The one WadFile is reused for the listed WAD, so the main WAD must be closed before that WAD
    // opens.
    WadClose(wad);

    WadOpenRead(wad, listed);
    const EntryKinds kinds = pwadPath != nullptr
                                 ? IdentifyPwad(wad, pnames.data.get(), pnames.count)
                                 : IdentifyIwad(wad, pnames.data.get(), pnames.count);
    // The PNAMES data only serves identification, so it is freed before printing.
    pnames = {};

    Print("\nListing of WAD directory for %s\n\n", listed);
    Print("Entry\t      Size\tType\n\n");
    for (std::int32_t i = 0; i < wad.entryCount; ++i) {
        if (!KindSelected(kinds[i], mask)) {
            continue;
        }
        const WadEntry& entry = wad.dir[i];
        Print("%-8.8s  %8d\t%s\n", entry.name, entry.size,
              DescribeEntry(kinds[i], entry.name).c_str());
    }
    WadClose(wad);
}
