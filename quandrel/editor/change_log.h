#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tables/game_tables.h"

// The run's record of changes to the tables: every step the user took since
// the editor started, each holding only the 32-bit words it changed (a whole
// table's images before and after only where a step changed most of that
// table), for undo and redo; and the tables as the executable holds them, to
// tell written changes from unwritten ones.

// Starts an empty log on the run's tables, which the executable holds.
void ChangeLogStart();

// The executable now holds the run's tables (read or written whole).
void ChangeLogMarkWritten();

// The name of a step that changed what one key typed or toggled.
inline constexpr const char* EditStep = "edit";

// Records whatever changed in the tables since the last step as one step
// named `what` ("edit", "copy", "patch load", "merge", "reload"); the steps
// undone before are dropped. Nothing changed: no step, and false.
bool ChangeLogRecord(std::string_view what);

// Takes back the last step (puts back the one taken back last) and returns
// the message saying so: "Undone: thing 12 Imp hit points 100 -> 60" for an
// edit, "Undone: reload (thing 1 Player hit points 100 -> 5)" for another
// step of one value, "Undone: merge (14 values)" for more; "Nothing to undo."
// ("Nothing to redo.") when there is no step.
std::string ChangeLogUndo();
std::string ChangeLogRedo();

// Whether any byte of the tables differs from what the executable holds.
bool ChangeLogUnwritten();
// How many values differ from what the executable holds.
int ChangeLogUnwrittenCount();
// The tables as the executable holds them.
const GameTables& ChangeLogWrittenTables();

// Steps that can be undone and redone, and the bytes they hold.
std::size_t ChangeLogUndoSteps();
std::size_t ChangeLogRedoSteps();
std::size_t ChangeLogHeldBytes();

// Forgets everything (program end, tests).
void ChangeLogReset();
