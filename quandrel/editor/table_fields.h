#pragma once

#include <string>
#include <vector>

#include "tables/game_tables.h"

// Every value of every table that a user can change, enumerated in one
// place: the comparison with the game's own values (the Changes screen,
// "-diff"), the undo messages and the jump to a changed value all walk it.

// The tables in the order the screens come (F2 to F7); the ammo arrays go
// with the weapons, whose screen shows them.
enum class ChangeTable : int { Thing, Frame, Weapon, Ammo, Sound, Sprite, Text };

// One value: a table, a record index and a field number. Field numbers are
// the places the screens give the values: thing editor rows (1..23 the
// record's fields, 24..55 the bits one by one; the "Bits:" row 10 is compared
// but listed bit by bit), weapon editor rows (1 and 4..8), list columns (frames 1..6,
// sounds 1..3, sprites 1) followed by the fields no screen shows (frames 7
// and 8, sounds 4..9); ammo 1 the maximum, 2 the amount per item; text 1.
struct FieldRef {
    ChangeTable table = ChangeTable::Thing;
    int record = 0;
    int field = 0;
    bool operator==(const FieldRef&) const = default;
};

// The values of the current profile in which `current` differs from `base`:
// table by table, in record order, each record's fields in screen order.
// Things exclude the clipboard slot, which lives only in memory; strings
// are compared at the places of `current`'s strings.
std::vector<FieldRef> TableDifferences(const GameTables& base, const GameTables& current);

// Whether one value differs between the two table sets.
bool FieldDiffers(const GameTables& base, const GameTables& current, const FieldRef& ref);

// "thing 12 Imp", "frame 5 TROOA", "text 17": the table's word, the number
// the screens show for the record and its name, read from the run's tables.
std::string FieldRecordText(const FieldRef& ref);

// "hit points", "bit 22 Counts for Kill %", "next frame", "string".
std::string FieldNameText(const FieldRef& ref);

// The value as the comparisons print it: decimal numbers; 16.16 fixed-point
// values in whole units (a fraction in up to five decimals); bits and the
// bright mark "on" or "off"; text pointers as text offsets; strings in
// double quotes with \\, \" and \xNN for bytes that are not printable.
std::string FieldValueText(const GameTables& tables, const FieldRef& ref);

// "thing 12 Imp: hit points 60 -> 100": the record, the field, the value in
// `base` and the value in `current`.
std::string ChangeLine(const GameTables& base, const GameTables& current, const FieldRef& ref);
