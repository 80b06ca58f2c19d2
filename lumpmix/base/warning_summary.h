#pragma once
// Warnings that one run may give for many entries (thousands of new sprite
// names in a monster pack). Below verbosity 3 they are gathered and told as
// one line per kind, with the count and the first names, when the command
// ends (or before the error that ends it, or at the latest as the process
// exits); from verbosity 3 on each one is told at once, in its own words.

#include <cstdint>

// One kind of gathered warning; kinds are told apart by their address, so
// each is declared once (a constant at namespace scope).
struct WarningKind {
    // What the gathered line says after the count, as in "2380 <many>: A, B, ...".
    const char* many;
};

// The verbosity from which every gathered warning is told by itself.
inline constexpr std::int16_t EveryWarningVerbosity = 3;
// How many names the gathered line shows.
inline constexpr int SummaryNames = 5;

// Warns about the entry `name` (an entry name: at most 8 characters, with or
// without a NUL) with the text Warn would write for `format`. A kind given
// only once in the run is told in these words all the same.
void WarnEach(const WarningKind& kind, const char* name, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Tells the gathered warnings, one line per kind in the order in which the
// kinds first came, and forgets them.
void WarningsTell();
// Forgets the gathered warnings without telling them; for tests.
void WarningsReset();
