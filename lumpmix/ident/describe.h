#pragma once
// What the directory listing shows of an entry's kind.

#include "ident/entry_kind.h"

#include <string>

// `name` is the entry's 8-byte name (a sprite's description is built from it).
std::string DescribeEntry(EntryKind kind, const char* name);
// Markers show only when every class is selected; entries of a known class
// when their class is; unidentified entries always.
bool KindSelected(EntryKind kind, SelectMask mask);
