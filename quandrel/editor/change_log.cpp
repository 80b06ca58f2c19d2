#include "editor/change_log.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "editor/table_fields.h"
#include "platform/console/format.h"
#include "tables/le_bytes.h"

namespace {

// Every table of GameTables, in one order for all steps.
using TableMember = std::vector<std::uint8_t> GameTables::*;
constexpr std::array<TableMember, 8> Members = {
    &GameTables::things,  &GameTables::sounds,      &GameTables::frames,  &GameTables::sprites,
    &GameTables::maxAmmo, &GameTables::ammoPerItem, &GameTables::weapons, &GameTables::text};

struct WordChange {
    std::uint32_t at; // byte offset of the word in its table
    std::uint32_t before;
    std::uint32_t after;
};

// What a step changed in one table: its words, or, where that takes less
// room, the table's images before and after.
struct TablePart {
    std::size_t member = 0;
    std::vector<WordChange> words;
    std::vector<std::uint8_t> before;
    std::vector<std::uint8_t> after;
};

struct Step {
    std::string what;
    std::vector<TablePart> parts;
};

struct ChangeLogState {
    GameTables last;    // the tables as the last step left them
    GameTables written; // the tables as the executable holds them
    std::vector<Step> done;
    std::vector<Step> undone;
};

ChangeLogState& State() {
    static ChangeLogState state;
    return state;
}

// Tables are allocated in whole words; a shorter tail would be compared bytewise.
std::size_t Words(const std::vector<std::uint8_t>& table) {
    return table.size() / 4;
}

TablePart PartOf(std::size_t member, const std::vector<std::uint8_t>& from,
                 const std::vector<std::uint8_t>& to) {
    TablePart part;
    part.member = member;
    for (std::size_t w = 0; w < Words(to); ++w) {
        const std::size_t at = w * 4;
        if (std::memcmp(from.data() + at, to.data() + at, 4) != 0) {
            part.words.push_back({static_cast<std::uint32_t>(at),
                                  static_cast<std::uint32_t>(ReadLe32(from, at)),
                                  static_cast<std::uint32_t>(ReadLe32(to, at))});
        }
    }
    // Two images cost two bytes a byte; a word change twelve bytes a word.
    if (part.words.size() * sizeof(WordChange) > 2 * to.size()) {
        part.words.clear();
        part.before = from;
        part.after = to;
    }
    return part;
}

void ApplyPart(const TablePart& part, bool forward, GameTables& tables) {
    std::vector<std::uint8_t>& table = tables.*Members[part.member];
    if (!part.after.empty()) {
        table = forward ? part.after : part.before;
        return;
    }
    for (const WordChange& word : part.words) {
        if (word.at + 4 <= table.size()) {
            WriteLe32(table, word.at,
                      static_cast<std::int32_t>(forward ? word.after : word.before));
        }
    }
}

std::size_t PartBytes(const TablePart& part) {
    return part.words.size() * sizeof(WordChange) + part.before.size() + part.after.size();
}

// Moves the last step of `from` to `to`, applying it backward (undo) or
// forward (redo), and says what changed.
std::string MoveStep(std::vector<Step>& from, std::vector<Step>& to, bool forward, const char* done,
                     const char* nothing) {
    if (from.empty()) {
        return nothing;
    }
    ChangeLogState& state = State();
    GameTables& tables = Tables();
    const GameTables before = tables;
    Step step = std::move(from.back());
    from.pop_back();
    for (const TablePart& part : step.parts) {
        ApplyPart(part, forward, tables);
        ApplyPart(part, forward, state.last);
    }
    const std::vector<FieldRef> changed = TableDifferences(before, tables);
    std::string message = Format("%s: ", done);
    const bool edit = step.what == EditStep;
    if (!edit) {
        message += step.what;
    }
    if (changed.size() == 1) {
        // The value itself, which says more than a count.
        const FieldRef& ref = changed.front();
        message += Format(edit ? "%s %s %s -> %s" : " (%s %s %s -> %s)",
                          FieldRecordText(ref).c_str(), FieldNameText(ref).c_str(),
                          FieldValueText(before, ref).c_str(), FieldValueText(tables, ref).c_str());
    } else if (!changed.empty() || edit) {
        message += Format(edit ? "%zu values" : " (%zu values)", changed.size());
    }
    to.push_back(std::move(step));
    return message;
}

} // namespace

void ChangeLogStart() {
    ChangeLogReset();
    State().last = Tables();
    State().written = Tables();
}

void ChangeLogMarkWritten() {
    State().written = Tables();
}

bool ChangeLogRecord(std::string_view what) {
    ChangeLogState& state = State();
    const GameTables& tables = Tables();
    Step step{std::string(what), {}};
    for (std::size_t m = 0; m < Members.size(); ++m) {
        const std::vector<std::uint8_t>& from = state.last.*Members[m];
        const std::vector<std::uint8_t>& to = tables.*Members[m];
        if (from == to) {
            continue;
        }
        if (from.size() != to.size()) {
            // Not a change of values: the tables were (re)allocated. Start afresh.
            ChangeLogStart();
            return false;
        }
        step.parts.push_back(PartOf(m, from, to));
        state.last.*Members[m] = to;
    }
    if (step.parts.empty()) {
        return false;
    }
    state.done.push_back(std::move(step));
    state.undone.clear();
    return true;
}

std::string ChangeLogUndo() {
    ChangeLogState& state = State();
    return MoveStep(state.done, state.undone, false, "Undone", "Nothing to undo.");
}

std::string ChangeLogRedo() {
    ChangeLogState& state = State();
    return MoveStep(state.undone, state.done, true, "Redone", "Nothing to redo.");
}

bool ChangeLogUnwritten() {
    const GameTables& tables = Tables();
    const GameTables& written = State().written;
    return std::any_of(Members.begin(), Members.end(),
                       [&](TableMember m) { return tables.*m != written.*m; });
}

int ChangeLogUnwrittenCount() {
    return static_cast<int>(TableDifferences(State().written, Tables()).size());
}

const GameTables& ChangeLogWrittenTables() {
    return State().written;
}

std::size_t ChangeLogUndoSteps() {
    return State().done.size();
}

std::size_t ChangeLogRedoSteps() {
    return State().undone.size();
}

std::size_t ChangeLogHeldBytes() {
    std::size_t bytes = 0;
    for (const std::vector<Step>* steps : {&State().done, &State().undone}) {
        for (const Step& step : *steps) {
            for (const TablePart& part : step.parts) {
                bytes += PartBytes(part);
            }
        }
    }
    return bytes;
}

void ChangeLogReset() {
    State() = ChangeLogState{};
}
