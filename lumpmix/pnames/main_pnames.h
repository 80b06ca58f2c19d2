#pragma once
// The main WAD's PNAMES entry, which identification needs to recognise a
// PWAD's wall patches: every command that looks at a PWAD starts here.

#include "base/memory.h"

#include <cstdint>

struct WadFile;

// Opens the main WAD for reading (it stays open) and returns its PNAMES data.
// A main WAD without PNAMES stops the program.
MemBlock<std::uint8_t> MainWadOpenPnames(WadFile& main, const char* path);
