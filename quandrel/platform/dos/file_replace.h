#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/dos/outcome.h"

// Writing a whole file so that an interruption at any moment (a full disk, a
// crash, a kill) leaves under its name either the file as it was or the new
// one, never a part of either.

// Whether an existing file may be replaced: Ok when it may be, or does not
// exist; Failed with the reason when it must not be: "it is a directory", "it
// is read-only" (the user may not write it, or it has no write permission for
// anyone, as a file marked read-only).
Outcome FileReplaceAllowed(const std::string& path);

// Writes `bytes` into a new file beside `path`, flushes it to the disk,
// renames it over `path` and flushes the directory. A file replaced keeps its
// permission bits (and, where the system allows it, its owner); a link keeps
// pointing where it did, the file it points at is replaced. Failed when a step
// failed, with what the system said: no new file is left behind then and the
// old one is as it was.
Outcome FileReplace(const std::string& path, std::span<const std::uint8_t> bytes);

// Writes `bytes`, the whole new content of an existing file of the same
// length, into the file itself, so that every hard link to it sees them: the
// new content first goes whole into a journal beside the file (written as
// FileReplace writes), then the bytes that differ into the file, flushed to
// the disk, and then the journal is removed. Interrupted before the journal
// is complete, the file is as it was; after, FileFinishRewrite completes it.
// Failed when a step failed, with what the system said.
Outcome FileRewriteInPlace(const std::string& path, std::span<const std::uint8_t> bytes);

// Completes a FileRewriteInPlace of the file that was interrupted, from its
// journal. Ok when there was none or it is now complete; Failed, with the
// system's reason, when the file could not be completed (it is then left for
// the next attempt).
Outcome FileFinishRewrite(const std::string& path);
