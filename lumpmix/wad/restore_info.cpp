#include "wad/restore_info.h"

#include "base/byte_order.h"
#include "base/files.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/names.h"

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

constexpr std::int64_t Int32Limit = 0x80000000LL;

// The file of an in-place change between its growth and the switch of its
// header, with what it was before.
struct GrownFile {
    std::string path;
    std::int64_t length = -1; // -1: no change under way
    FileTime timeStamp;
    std::int32_t oldDirOffset = 0;
    std::int32_t oldEntryCount = 0;
};
GrownFile grown;

// Run when a command ends on an error: a file grown for a change whose header
// still holds the old references is cut back to its old length and given
// back its time stamp, so that it is exactly as before and the space the
// change took (on a full disk, all there was) is free again. Once the switch
// has begun the file is left as it is. The WAD's own stream is closed by then:
// its clean-up was registered first, when the WAD was opened.
void CutBackGrownFile() {
    const GrownFile file = grown;
    grown.length = -1;
    if (file.length < 0) {
        return;
    }
    const int fd = open(file.path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    std::uint8_t refs[8];
    const bool unswitched = pread(fd, refs, sizeof refs, 4) == sizeof refs &&
                            PeekInt32(refs) == file.oldEntryCount &&
                            PeekInt32(refs + 4) == file.oldDirOffset;
    const bool cut = unswitched && ftruncate(fd, static_cast<off_t>(file.length)) == 0;
    close(fd);
    if (cut) {
        SetFileTime(file.path.c_str(), file.timeStamp);
    }
}

void PutRow(std::uint8_t* row, std::int32_t first, std::int32_t second, const char* name) {
    PokeInt32(row, first);
    PokeInt32(row + 4, second);
    NormalizeName(reinterpret_cast<char*>(row + 8), name);
}

void GetRow(const std::uint8_t* row, std::int32_t& first, std::int32_t& second, char* name) {
    first = PeekInt32(row);
    second = PeekInt32(row + 4);
    std::memcpy(name, row + 8, NameLength);
}

// The time row's name: "TIME" in its first four bytes, the nanoseconds in the last four.
constexpr int TimeNameLength = 4;
constexpr int NanosecondsAt = 64 + 8 + TimeNameLength;

} // namespace

void RestoreInfoEncode(const RestoreInfo& info, std::uint8_t* bytes) {
    PutRow(bytes, info.signatureValue, info.signatureSize, info.signatureName);
    PutRow(bytes + 16, info.oldDirOffset, info.oldEntryCount, info.dirKind);
    PutRow(bytes + 32, info.originalStart, info.originalLength, info.originalName);
    PutRow(bytes + 48, info.internalOffset, info.internalSize, info.internalName);
    PutRow(bytes + 64, info.internalFlag, info.timeStamp, info.timeName);
    PokeInt32(bytes + NanosecondsAt, info.timeNanoseconds);
}

RestoreInfo RestoreInfoDecode(const std::uint8_t* bytes) {
    RestoreInfo info;
    GetRow(bytes, info.signatureValue, info.signatureSize, info.signatureName);
    GetRow(bytes + 16, info.oldDirOffset, info.oldEntryCount, info.dirKind);
    GetRow(bytes + 32, info.originalStart, info.originalLength, info.originalName);
    GetRow(bytes + 48, info.internalOffset, info.internalSize, info.internalName);
    GetRow(bytes + 64, info.internalFlag, info.timeStamp, info.timeName);
    std::memset(info.timeName + TimeNameLength, 0, NameLength - TimeNameLength);
    info.timeNanoseconds = PeekInt32(bytes + NanosecondsAt);
    return info;
}

bool RestoreInfoValid(const RestoreInfo& info) {
    return info.signatureValue == RestoreSignatureValue &&
           info.signatureSize == RestoreSignatureSize &&
           std::memcmp(info.signatureName, RestoreSignatureName, NameLength) == 0;
}

FileTime WadPrepareModify(const char* path, WadFile& wad, MemBlock<WadEntry> newDir,
                          std::int64_t appended, std::int32_t& oldDirOffset,
                          std::int32_t& oldEntryCount, std::int32_t& oldLength) {
    const FileTime timeStamp = GetFileTime(path);
    WadOpenModify(wad, path);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        FatalError("Can't append to file %s", path);
    }
    const auto length = static_cast<std::int64_t>(size);

    Print("The WAD file %s will be modified\n", path);
    Print("The restore command shall restore it automaticaly\n");
    Print("If that fails, modify those bytes:\n");
    // Swapped so that the digits show the bytes in the order they stand in the file.
    Print("    bytes 0x4-0x7  \t%08x\t(IWAD dir entries)\n",
          static_cast<unsigned>(SwapInt32(wad.entryCount)));
    Print("    bytes 0x8-0xB  \t%08x\t(IWAD dir offset)\n",
          static_cast<unsigned>(SwapInt32(wad.dirOffset)));
    Print("and set the file size of %s to %lld bytes\n", path, static_cast<long long>(length));
    Print("Warning: if you modify this file with some other tools\n");
    Print("         it might not always be possible to restore it.\n");

    const std::int64_t rounded = (length + 15) / 16 * 16;
    if (rounded + appended >= Int32Limit) {
        FatalError("Too big WADs");
    }
    oldDirOffset = wad.dirOffset;
    oldEntryCount = wad.entryCount;
    oldLength = static_cast<std::int32_t>(length);

    grown = GrownFile{path, length, timeStamp, oldDirOffset, oldEntryCount};
    AtFatalEnd(CutBackGrownFile);
    WadSetSize(wad, static_cast<std::int32_t>(rounded));
    WadSeek(wad, static_cast<std::int32_t>(rounded));

    MemRelease(wad.dir);
    wad.entryCount = newDir.count;
    wad.dirCapacity = newDir.count;
    wad.dir = newDir.data.release();
    wad.dirOffset = -1;
    return timeStamp;
}

void WriteRestoreInfo(WadFile& wad, RestoreDirKind dirKind, RestoreInternal internal,
                      FileTime timeStamp, std::int32_t oldDirOffset, std::int32_t oldEntryCount,
                      std::int32_t oldLength, std::int32_t internalOffset,
                      std::int32_t internalSize, const char* otherPath) {
    Say(2, "Writing new WAD directory\n");
    RestoreInfo info;
    info.signatureValue = RestoreSignatureValue;
    info.signatureSize = RestoreSignatureSize;
    std::memcpy(info.signatureName, RestoreSignatureName, NameLength);
    info.oldDirOffset = oldDirOffset;
    info.oldEntryCount = oldEntryCount;
    std::memcpy(info.dirKind, dirKind == RestoreDirKind::Main ? "DOOM_DIR" : "PWAD_DIR",
                NameLength);
    info.originalStart = 0;
    info.originalLength = oldLength;
    std::memcpy(info.originalName, "ORIGINAL", NameLength);
    info.internalOffset = internalOffset;
    info.internalSize = internalSize;
    char baseName[NameLength] = {};
    NameFromPath(baseName, otherPath);
    NormalizeName(info.internalName, baseName);
    info.internalFlag = static_cast<std::int32_t>(internal);
    info.timeStamp = timeStamp.seconds;
    NormalizeName(info.timeName, "TIME");
    info.timeNanoseconds = timeStamp.nanoseconds;

    std::uint8_t record[RestoreInfoSize];
    RestoreInfoEncode(info, record);
    WadAlign4(wad);
    // An entry left by an earlier change that was not undone keeps pointing at its record.
    if (WadFindEntry(wad, RestoreEntryName) < 0) {
        WadAddEntry(wad, WadGetWritePos(wad), RestoreInfoSize, RestoreEntryName);
    }
    WadWriteBytes(wad, record, RestoreInfoSize);
    wad.dirOffset = WadGetWritePos(wad);
    WadWriteDirectory(wad);
    grown.length = -1; // switched: the change is complete
}
