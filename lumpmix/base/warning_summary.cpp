#include "base/warning_summary.h"

#include "base/messages.h"
#include "base/names.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The warnings of one kind given so far in this command.
struct Gathered {
    const WarningKind* kind = nullptr;
    std::int64_t count = 0;
    std::string firstText; // the first warning in its own words
    std::vector<std::string> names;
};

std::vector<Gathered> gathered;

std::string Formatted(const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) {
        return std::string();
    }
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

Gathered& GatheredOf(const WarningKind& kind) {
    for (Gathered& each : gathered) {
        if (each.kind == &kind) {
            return each;
        }
    }
    Gathered added;
    added.kind = &kind;
    gathered.push_back(added);
    return gathered.back();
}

// "2380 sprite frames might be ignored by DOOM: BOSSA1, BOSSA2, BOSSA3,
// BOSSA4, BOSSA5 and 2375 more (-v3 lists them all)"
std::string SummaryLine(const Gathered& each) {
    std::string line = std::to_string(each.count) + " " + each.kind->many + ":";
    const char* separator = " ";
    for (const std::string& name : each.names) {
        line += separator + name;
        separator = ", ";
    }
    const std::int64_t untold = each.count - static_cast<std::int64_t>(each.names.size());
    if (untold > 0) {
        line += " and " + std::to_string(untold) + " more (-v" +
                std::to_string(EveryWarningVerbosity) + " lists them all)";
    }
    return line;
}

} // namespace

void WarnEach(const WarningKind& kind, const char* name, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = Formatted(format, args);
    va_end(args);
    if (GetVerbosity() >= EveryWarningVerbosity) {
        Warn("%s", text.c_str());
        return;
    }
    // A run that ends without telling them (its command returned early)
    // still tells them as the process exits.
    static const bool toldAtExit = std::atexit(WarningsTell) == 0;
    static_cast<void>(toldAtExit);
    Gathered& each = GatheredOf(kind);
    if (each.count == 0) {
        each.firstText = text;
    }
    ++each.count;
    if (static_cast<int>(each.names.size()) < SummaryNames) {
        each.names.emplace_back(name, strnlen(name, NameLength));
    }
}

void WarningsTell() {
    // Taken out first: telling them must not tell them twice, whatever ends the run.
    const std::vector<Gathered> told = std::exchange(gathered, {});
    for (const Gathered& each : told) {
        const std::string line = each.count == 1 ? each.firstText : SummaryLine(each);
        Warn("%s", line.c_str());
    }
}

void WarningsReset() {
    gathered.clear();
}
