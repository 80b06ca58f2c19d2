#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/dos/outcome.h"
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

// What SavePatch does with a patch file of the name that exists.
enum class Overwrite {
    Ask, // leaves it: SavePatch says FileExists, for the caller to ask and save again
    Yes, // replaces it
};

// Writes the current tables into the patch file `name` (relative to the patch
// directory, both found whatever their case). FileExists when a file of that
// name exists (readable or not) and `overwrite` is Ask; otherwise Ok or
// Failed, with the message to show ("Patch file ... written." or why not). A
// directory or a read-only file of that name is never replaced. The file is
// replaced as a whole (FileReplace): a failed save leaves any older file of
// that name as it was, a replaced one keeps its permission bits.
Outcome SavePatch(const std::string& name, Overwrite overwrite);

// Whether a typed patch name is a path of its own (it holds a "/"): absolute,
// or from the current directory, never inside `patchdir`.
bool PatchNameIsPath(const std::string& name);
// The file a typed patch name stands for: the path itself, or the name inside
// `patchdir`; ".qvr" added to a file name without an extension.
std::string PatchFullName(const std::string& name);

// Who loads a patch: the editor's load and merge keys, or a load nobody
// watches in the editor ("-load", "-diff", and the default patch that merging
// and the change marks compare with). A Doom II 1.7 patch loaded into another
// release shows the notice only to the editor's keys.
enum class PatchCaller { Editor, Batch };

// Reads the patch file `name` into the tables, converting a profile-0 patch
// when a newer executable is in use. Ok or Failed, with the message to show
// ("Patch file ... read." or why not). A refused, short or damaged file leaves
// every table unchanged.
Outcome LoadPatch(const std::string& name, PatchCaller caller);

// The same into the given (allocated) tables instead of the run's; what the
// patch does not hold keeps the values they had.
Outcome LoadPatchInto(GameTables& tables, const std::string& name, PatchCaller caller);

// The same from the bytes of a patch file already read; `fullName` names the
// file in the messages.
Outcome LoadPatchImage(const std::string& fullName, std::span<const std::uint8_t> bytes,
                       PatchCaller caller);

// The same into the given (allocated) tables.
Outcome LoadPatchImageInto(GameTables& tables, const std::string& fullName,
                           std::span<const std::uint8_t> bytes, PatchCaller caller);

// The bytes SavePatch writes for the current tables: format 4 in profiles 1
// and 2, format 2 in profile 0.
std::vector<std::uint8_t> PatchImage();

// Converts the body of a profile-0 patch of `format` 1 or 2 (the bytes after
// its release and format bytes, at least as long as the format says) into
// the profile-1/2 `tables`.
void ConvertOldPatch(GameTables& tables, std::span<const std::uint8_t> body, int format);

// Shows the notice for a patch made with a different executable, an Ok whose
// message tells that only the compatible sections are loaded. Until the editor
// takes the screen and installs its message box, the notice is printed as a
// line on standard output.
using PatchNoticeFunction = void (*)(const Outcome& notice);
void SetPatchNoticeFunction(PatchNoticeFunction show);
// Back to printing notices (tests, editor exit).
void ResetPatchNoticeFunction();
