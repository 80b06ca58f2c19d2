#pragma once
// The main WAD's PNAMES entry, which identification needs to recognise a
// PWAD's wall patches: every command that looks at a PWAD starts here.

#include <cstdint>

struct WadFile;

// Opens the main WAD for reading (it stays open) and returns its PNAMES data
// (MemAlloc; the caller releases it) with its size in `size`. A main WAD
// without PNAMES stops the program.
void* MainWadOpenPnames(WadFile& main, const char* path, std::int32_t& size);
