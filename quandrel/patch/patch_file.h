#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tables/game_tables.h"

// Patch files (".qvr"): a copy of the game tables that can be kept apart from
// the executable and loaded into another copy of the same release.
//
// Format 4 (profiles 1 and 2): the 28 characters "Patch File for Quandrel
// v2.0", the release byte, the format byte 4, then things, maxAmmo,
// ammoPerItem, weapons, frames, sounds, sprite pointers and the text block, in
// the current profile's counts and sizes. Formats 2 and 1 (profile 0, the
// "QVR 1.3 format"): release byte 12, format byte, 103 things of 88 bytes, the
// ammo arrays, 8 weapons and, in format 2 only, 512 frames.

inline constexpr char PatchHeader[] = "Patch File for Quandrel v2.0"; // written without the zero
inline constexpr std::size_t PatchHeaderLength = sizeof(PatchHeader) - 1;

// What SavePatch returns, leaving the name as it was, when the file exists and
// may not be overwritten; the caller asks and saves again with overwrite 1.
inline constexpr int PatchFileExists = -1;

// Writes the current tables into the patch file `name` (relative to the patch
// directory, both found whatever their case). Returns PatchFileExists when a
// file of that name exists (readable or not) and `overwrite` is 0;
// otherwise replaces `name` by the status message and returns StatusOk or
// StatusError. A directory or a read-only file of that name is never replaced.
// The file is replaced as a whole (FileReplace): a failed save leaves any older
// file of that name as it was, a replaced one keeps its permission bits.
int SavePatch(std::string& name, int overwrite);

// Whether a typed patch name is a path of its own (it holds a "/"): absolute,
// or from the current directory, never inside `patchdir`.
bool PatchNameIsPath(const std::string& name);
// The file a typed patch name stands for: the path itself, or the name inside
// `patchdir`; ".qvr" added to a file name without an extension.
std::string PatchFullName(const std::string& name);

// Reads the patch file `name` into the tables, converting a profile-0 patch
// when a newer executable is in use. `fromCommandLine` 1 suppresses the
// notice for a Doom II 1.7 patch in another release. Replaces `name` by the
// status message; returns StatusOk or StatusError. A refused, short or damaged
// file leaves every table unchanged.
int LoadPatch(std::string& name, int fromCommandLine);

// The same into the given (allocated) tables instead of the run's; what the
// patch does not hold keeps the values they had.
int LoadPatchInto(GameTables& tables, std::string& name, int fromCommandLine);

// The same from the bytes of a patch file already read; `fullName` names the
// file in the messages.
int LoadPatchImage(std::string& name, const std::string& fullName,
                   std::span<const std::uint8_t> bytes, int fromCommandLine);

// The same into the given (allocated) tables.
int LoadPatchImageInto(GameTables& tables, std::string& name, const std::string& fullName,
                       std::span<const std::uint8_t> bytes, int fromCommandLine);

// The bytes SavePatch writes for the current tables: format 4 in profiles 1
// and 2, format 2 in profile 0.
std::vector<std::uint8_t> PatchImage();

// Converts the body of a profile-0 patch of `format` 1 or 2 (the bytes after
// its release and format bytes, at least as long as the format says) into
// the profile-1/2 `tables`.
void ConvertOldPatch(GameTables& tables, std::span<const std::uint8_t> body, int format);

// Shows the notice for a patch made with a different executable. Until the
// editor takes the screen and installs its message box, the notice is printed
// as a line on standard output.
using PatchNoticeFunction = void (*)(const std::string& message, int status);
void SetPatchNoticeFunction(PatchNoticeFunction show);
// Back to printing notices (tests, editor exit).
void ResetPatchNoticeFunction();
