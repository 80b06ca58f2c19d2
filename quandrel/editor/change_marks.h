#pragma once

#include "editor/table_fields.h"
#include "tables/game_tables.h"

// The game's own values (the release's default patch) held for the run, so
// that every screen can show a changed value in a colour of its own and the
// Changes screen can list them. Without the default patch the marks stay off.

// Loads the default patch over a copy of the run's tables (editor start;
// again on F9 while it is missing). Returns whether the defaults are held.
bool ChangeMarksLoad();

// Whether the defaults are held.
bool ChangeMarksOn();

// The defaults; the run's tables themselves while they are not held.
const GameTables& ChangeMarkDefaults();

// Whether a value differs from the game's own (false while the marks are off).
bool ValueChanged(ChangeTable table, int record, int field);

// Forgets the defaults (program end, tests).
void ChangeMarksReset();
