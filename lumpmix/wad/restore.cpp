#include "wad/restore.h"

#include "base/files.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/names.h"
#include "wad/restore_info.h"
#include "wad/wad_file.h"
#include "wad/wad_lock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

RestoreInfo ReadRestoreInfoAt(WadFile& wad, std::int32_t offset) {
    std::uint8_t record[RestoreInfoSize];
    WadSeek(wad, offset);
    WadReadBytes(wad, record, RestoreInfoSize);
    return RestoreInfoDecode(record);
}

struct FoundRecord {
    RestoreInfo info;
    std::int32_t offset; // where the record lies in the file
};

// The record in front of the directory, or else the one "_MORVIK_" points at.
FoundRecord FindRestoreInfo(WadFile& wad) {
    FoundRecord found{ReadRestoreInfoAt(wad, wad.dirOffset - RestoreInfoSize),
                      wad.dirOffset - RestoreInfoSize};
    if (RestoreInfoValid(found.info)) {
        return found;
    }
    const std::int32_t index = WadFindEntry(wad, RestoreEntryName);
    if (index >= 0 && wad.dir[index].size >= RestoreInfoSize) {
        found = FoundRecord{ReadRestoreInfoAt(wad, wad.dir[index].start), wad.dir[index].start};
    }
    if (!RestoreInfoValid(found.info)) {
        FatalError("Not a modified WAD");
    }
    return found;
}

// The name of the file the stored WAD is written back to.
std::string InternalFileName(const RestoreInfo& info) {
    char formatted[NameLength + 5];
    std::snprintf(formatted, sizeof formatted, "%.8s.WAD", info.internalName);
    return formatted;
}

// What in the record does not fit the file it was found in, or nullptr. A
// change only ever appends: the original part ends where the new data begins,
// and the stored WAD and the record come after it. Sums are taken in 64 bits.
const char* RestoreInfoFault(const FoundRecord& found) {
    const RestoreInfo& info = found.info;
    const std::int64_t originalEnd =
        static_cast<std::int64_t>(info.originalStart) + info.originalLength;
    if (info.originalStart < 0 || info.originalLength < 0 || originalEnd < WadHeaderSize ||
        originalEnd > found.offset) {
        return "original file";
    }
    const std::int64_t oldDirEnd =
        info.oldDirOffset + static_cast<std::int64_t>(info.oldEntryCount) * WadEntrySize;
    if (info.oldEntryCount < 1 || info.oldEntryCount > WadMaxEntries ||
        !WadDirFits(info.oldDirOffset, info.oldEntryCount) || oldDirEnd > originalEnd) {
        return "old directory";
    }
    if (info.internalFlag == 0) {
        return nullptr;
    }
    const std::int64_t internalEnd =
        static_cast<std::int64_t>(info.internalOffset) + info.internalSize;
    if (info.internalOffset < originalEnd || info.internalSize < WadHeaderSize ||
        internalEnd > found.offset) {
        return "internal WAD";
    }
    // The name must not lead the new file out of the current directory.
    if (InternalFileName(info).find_first_of("/\\") != std::string::npos) {
        return "internal WAD name";
    }
    return nullptr;
}

// Writes the WAD image stored inside the file back out as NAME.WAD in the
// current directory, unless a file of that name exists. It gets its name only
// once complete; when it cannot be written the restore stops before the WAD
// is changed, since cutting the WAD back would lose the only copy.
void RecreateInternalWad(WadFile& wad, const RestoreInfo& info) {
    const std::string name = InternalFileName(info);
    std::string existing;
    if (EntryFileExists(existing, ".", std::string(info.internalName, NameLength).c_str(), "WAD") !=
        0) {
        Say(1, "File %s already exist: internal WAD discarded.\n", name.c_str());
        return;
    }
    Say(2, "Restoring internal WAD %s\n", name.c_str());
    std::FILE* out = NewFileOpen(name.c_str());
    if (out == nullptr) {
        FatalError("Can't open %s: %s", name.c_str(), std::strerror(errno));
    }
    auto* buffer = static_cast<std::uint8_t*>(MemAlloc(WadPieceSize));
    WadSeek(wad, info.internalOffset);
    bool written = true;
    for (std::int32_t left = info.internalSize; left > 0 && written;) {
        const std::int32_t piece = std::min(WadPieceSize, left);
        WadReadForCopy(wad, buffer, piece);
        written = std::fwrite(buffer, 1, static_cast<std::size_t>(piece), out) ==
                  static_cast<std::size_t>(piece);
        left -= piece;
    }
    MemRelease(buffer);
    if (!written) {
        NewFileAbandon(out);
        FatalError("Can't write %s: %s", name.c_str(), std::strerror(errno));
    }
    const NewFileResult result = NewFileCommit(out);
    if (result == NewFileResult::Failed) {
        FatalError("Can't write %s: %s", name.c_str(), std::strerror(errno));
    }
    if (result == NewFileResult::Exists) {
        Say(1, "File %s already exist: internal WAD discarded.\n", name.c_str());
    }
}

} // namespace

void CommandRestore(const char* path) {
    Say(2, "Attempting to restore WAD %s\n", path);
    // Also checks that the WAD may be changed, before the stored WAD is written out.
    const WadLocks locks = WadLockAll({{path, WadUse::Change}});
    WadFile wad;
    WadOpenRead(wad, path);
    const FoundRecord found = FindRestoreInfo(wad);
    if (const char* fault = RestoreInfoFault(found)) {
        FatalError("Restoration infos are incorrect: %s", fault);
    }
    const RestoreInfo& info = found.info;
    Say(2, "Restoration infos seem correct.\n");
    if (info.internalFlag != 0) {
        RecreateInternalWad(wad, info);
    }
    WadOpenModify(wad, path);
    WadWriteDirRefs(wad, info.oldEntryCount, info.oldDirOffset);
    WadSetSize(wad, info.originalStart + info.originalLength);
    WadSync(wad);
    WadClose(wad);
    SetFileTime(path, FileTime{info.timeStamp, info.timeNanoseconds});
    Print("Restoration of %s should be successful.\n", path);
}
