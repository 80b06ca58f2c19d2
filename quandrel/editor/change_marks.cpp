/*
 * Holds the game's own tables for the run, loaded by ChangeMarksLoad, and compares the run's
 * tables with them; while they are not held, ChangeMarkDefaults falls back to the run's tables and
 * ValueChanged answers false.
 */
#include "editor/change_marks.h"

#include <string>

#include "patch/default_tables.h"

namespace {

struct ChangeMarksState {
    GameTables defaults;
    bool on = false;
};

ChangeMarksState& State() {
    static ChangeMarksState state;
    return state;
}

} // namespace

bool ChangeMarksLoad() {
    ChangeMarksState& state = State();
    state.on = AllocateGameTables(state.defaults) && LoadDefaultTables(state.defaults);
    // A failed allocation or load leaves no half-filled defaults behind.
    if (!state.on) {
        state.defaults = GameTables{};
    }
    return state.on;
}

bool ChangeMarksOn() {
    return State().on;
}

const GameTables& ChangeMarkDefaults() {
    return State().on ? State().defaults : Tables();
}

bool ValueChanged(ChangeTable table, int record, int field) {
    return State().on && FieldDiffers(State().defaults, Tables(), {table, record, field});
}

void ChangeMarksReset() {
    State() = ChangeMarksState{};
}
