#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/dos/outcome.h"
#include "tables/game_tables.h"

// The game's executable, opened once at start-up for reading and writing and
// kept open until the program ends. The tables are read from it and written
// back to the same places; nothing else in the file changes.

// Opens the executable for reading and writing (binary, no line-end
// conversion); one the user may not write is opened for reading only. Any
// executable open before is closed first. A write of the tables into the file
// itself that was interrupted is completed first. False when it cannot be
// opened or is a directory.
bool OpenExecutable(const std::string& path);
// Whether the tables may be written into the open executable: Ok, or Failed
// with the system's reason why it may only be read.
Outcome ExecutableWritable();
bool ExecutableIsOpen();
// Closes the executable (program end, tests); harmless when none is open.
void CloseExecutable();
// The executable's length in bytes, or -1 when none is open.
std::int64_t ExecutableSize();

// Where a table lies in the executable: the configuration key of its offset,
// what it is, its offset and its length in bytes (the two ammo arrays count
// as one, as one offset places both).
struct TablePlace {
    const char* key;
    const char* name;
    std::int64_t offset;
    std::int64_t bytes;
};

// The first table of the current profile that does not lie wholly inside an
// executable of `size` bytes, or nothing when all do.
std::optional<TablePlace> TableOutsideExecutable(std::int64_t size);

// Replaces every table of the current profile with the bytes at its offset in
// the executable. Returns false, with every table as it was, when a table
// lies outside the file or a position or a read failed.
bool LoadTables();

// Replaces every table of `tables` with the bytes at the current profile's
// offsets in `file`, the whole content of another executable. False, with
// the tables as they were, when a table lies outside it.
bool TablesFromExecutableImage(GameTables& tables, std::span<const std::uint8_t> file);

// LoadTables from the file under the executable's name as it is on disk now:
// another program may have replaced the file since it was opened. On a
// failure the tables and the open file stay as they were.
bool ReloadTables();

// Whether the file under the executable's name is no longer the one the
// tables were last read from or written to: another file was renamed over
// it, its size or modification time changed, or it is gone.
bool ExecutableChangedOnDisk();

// Writes every table of the current profile back to the same places, in the
// file under the executable's name as it is on disk now, and forces the bytes
// out to the disk before returning. The executable is replaced by a new file
// holding them (keeping its permission bits), so that an interruption leaves
// either the old tables or the new ones; an executable opened for reading
// only is never written nor replaced. An executable with several names
// (hard links) is written in place, so that every name sees the new tables:
// through a journal beside it that the next opening completes from. Only
// where the executable's directory takes no new file are the tables written
// into the file itself without a journal. Failed, with the reason for the
// caller's message, when no executable is open, it may only be read or a table
// lies outside it (nothing is written then), or a step failed (the executable
// is then as it was, or completed at its next opening, but for a write in the
// file itself without a journal, which may be partly done).
Outcome WriteTables();
