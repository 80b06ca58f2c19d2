#include "wad/restore.h"

#include "shell/files.h"
#include "shell/memory.h"
#include "shell/messages.h"
#include "shell/names.h"
#include "wad/restore_info.h"
#include "wad/wad_file.h"

#include <algorithm>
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

// The record in front of the directory, or else the one "_MORVIK_" points at.
RestoreInfo FindRestoreInfo(WadFile& wad) {
    RestoreInfo info = ReadRestoreInfoAt(wad, wad.dirOffset - RestoreInfoSize);
    if (RestoreInfoValid(info)) {
        return info;
    }
    const std::int32_t index = WadFindEntry(wad, RestoreEntryName);
    if (index >= 0 && wad.dir[index].size >= RestoreInfoSize) {
        info = ReadRestoreInfoAt(wad, wad.dir[index].start);
    }
    if (!RestoreInfoValid(info)) {
        FatalError("Not a modified WAD");
    }
    return info;
}

// The name comes from the file: it must not lead the new file out of the
// current directory.
bool SafeFileName(const std::string& name) {
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
}

void CopyToFile(WadFile& wad, const RestoreInfo& info, std::FILE* out, const std::string& name) {
    auto* buffer = static_cast<std::uint8_t*>(MemAlloc(WadPieceSize));
    WadSeek(wad, info.internalOffset);
    bool written = true;
    for (std::int32_t left = info.internalSize; left > 0 && written;) {
        const std::int32_t piece = std::min(WadPieceSize, left);
        WadReadBytes(wad, buffer, piece);
        written = std::fwrite(buffer, 1, static_cast<std::size_t>(piece), out) ==
                  static_cast<std::size_t>(piece);
        left -= piece;
    }
    MemRelease(buffer);
    // Buffered data fails only when it is flushed: the close is part of the write.
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        Warn("Can't write %s", name.c_str());
    }
}

// Writes the WAD image stored inside the file back out as NAME.WAD; any
// failure is warned about and the restore goes on.
void RecreateInternalWad(WadFile& wad, const RestoreInfo& info) {
    char formatted[NameLength + 5];
    std::snprintf(formatted, sizeof formatted, "%.8s.WAD", info.internalName);
    const std::string name = formatted;
    if (!SafeFileName(name)) {
        Warn("Can't open %s", name.c_str());
        return;
    }
    std::string existing;
    if (EntryFileExists(existing, ".", std::string(info.internalName, NameLength).c_str(), "WAD") !=
        0) {
        Say(1, "File %s already exist: internal WAD discarded.\n", name.c_str());
        return;
    }
    Say(2, "Restoring internal WAD %s\n", name.c_str());
    // Exclusive creation: a file that appeared in the meantime is not replaced.
    std::FILE* out = std::fopen(name.c_str(), "wbx");
    if (out == nullptr) {
        Warn("Can't open %s", name.c_str());
        return;
    }
    CopyToFile(wad, info, out, name);
}

} // namespace

void CommandRestore(const char* path) {
    Say(2, "Attempting to restore WAD %s\n", path);
    WadFile wad;
    WadOpenRead(wad, path);
    const RestoreInfo info = FindRestoreInfo(wad);
    Say(2, "Restoration infos seem correct.\n");
    if (info.internalFlag != 0) {
        RecreateInternalWad(wad, info);
    }
    WadOpenModify(wad, path);
    WadWriteDirRefs(wad, info.oldEntryCount, info.oldDirOffset);
    WadSetSize(wad, info.originalStart + info.originalLength);
    WadSync(wad);
    WadClose(wad);
    SetFileTime(path, info.timeStamp);
    Print("Restoration of %s should be successful.\n", path);
}
