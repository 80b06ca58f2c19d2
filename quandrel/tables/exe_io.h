#pragma once

#include <cstdint>
#include <string>

// The game's executable, opened once at start-up for reading and writing and
// kept open until the program ends. The tables are read from and written to
// it in place; nothing else in the file is touched.

// Opens the executable for reading and writing (binary, no line-end
// conversion). Any executable open before is closed first. False when it
// cannot be opened.
bool OpenExecutable(const std::string& path);
bool ExecutableIsOpen();
// Closes the executable (program end, tests); harmless when none is open.
void CloseExecutable();
// The executable's length in bytes, or -1 when none is open.
std::int64_t ExecutableSize();

// Replaces every table of the current profile with the bytes at its offset in
// the executable. A short read leaves the rest of that table as it was.
// Returns false when a position or a read failed (the callers of the editor
// treat a reload as done either way).
bool LoadTables();

// Writes every table of the current profile back to the same places and
// forces the bytes out to the file before returning. Returns false when a
// position, a write or the final flush failed; the file may then be partly
// updated.
bool WriteTables();
