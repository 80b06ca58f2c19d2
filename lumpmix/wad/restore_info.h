#pragma once
// In-place changes that can be undone: the change only grows the file, and an
// 80-byte restoration record in front of the new directory tells the restore
// command how to put the file back byte for byte.

#include "base/files.h"
#include "wad/wad_file.h"

#include <cstdint>

inline constexpr std::int32_t RestoreInfoSize = 80;
inline constexpr std::int32_t RestoreSignatureValue = 0x24061968;
inline constexpr std::int32_t RestoreSignatureSize = 666;
inline constexpr char RestoreSignatureName[] = "DORERADI";
// Directory entry pointing at the record.
inline constexpr char RestoreEntryName[] = "_MORVIK_";

// Five rows shaped like directory entries (two 32-bit values and a name).
struct RestoreInfo {
    std::int32_t signatureValue = 0;
    std::int32_t signatureSize = 0;
    char signatureName[8] = {};
    std::int32_t oldDirOffset = 0;
    std::int32_t oldEntryCount = 0;
    char dirKind[8] = {}; // "DOOM_DIR" for the game's main WAD, else "PWAD_DIR"
    std::int32_t originalStart = 0;
    std::int32_t originalLength = 0;
    char originalName[8] = {};
    std::int32_t internalOffset = -1; // WAD image stored inside the file, or -1
    std::int32_t internalSize = -1;
    char internalName[8] = {};     // base name of the other WAD's path
    std::int32_t internalFlag = 0; // 1 when an internal WAD is stored
    std::int32_t timeStamp = 0;    // modification time before the change, in seconds
    char timeName[8] = {};         // "TIME"
    // The rest of that time, stored in the last four bytes of the time name,
    // after "TIME"; records written without it hold 0 there.
    std::int32_t timeNanoseconds = 0;
};

void RestoreInfoEncode(const RestoreInfo& info, std::uint8_t* bytes);
RestoreInfo RestoreInfoDecode(const std::uint8_t* bytes);
// The record is recognised by its first row alone.
bool RestoreInfoValid(const RestoreInfo& info);

// Starts an in-place change of the WAD at `path`, open for reading in `wad`:
// prints how to undo it by hand, reopens the file for update, pads it with
// zeros to a multiple of 16 and makes `newDir` the WAD's directory.
// Returns the file's modification time; the old references and length go to
// the out arguments. The header is not touched. `appended` is the most the
// change will append after the padding (data, record and directory): a
// change that would make the file reach 2 GiB stops before anything changes.
// Should the command end on an error before WriteRestoreInfo switches the
// header, the file is cut back to its old length and time stamp.
FileTime WadPrepareModify(const char* path, WadFile& wad, MemBlock<WadEntry> newDir,
                          std::int64_t appended, std::int32_t& oldDirOffset,
                          std::int32_t& oldEntryCount, std::int32_t& oldLength);

// Which directory the record says the file had: "DOOM_DIR" for the game's
// main WAD, "PWAD_DIR" for a PWAD.
enum class RestoreDirKind : int {
    Pwad = 0,
    Main = 1,
};
// Whether the other WAD's whole image is stored in the file (the record's
// internal flag).
enum class RestoreInternal : std::int32_t {
    None = 0,
    Stored = 1,
};

// Ends an in-place change: writes the record and the new directory at the
// write position and only then switches the header to them.
void WriteRestoreInfo(WadFile& wad, RestoreDirKind dirKind, RestoreInternal internal,
                      FileTime timeStamp, std::int32_t oldDirOffset, std::int32_t oldEntryCount,
                      std::int32_t oldLength, std::int32_t internalOffset,
                      std::int32_t internalSize, const char* otherPath);
