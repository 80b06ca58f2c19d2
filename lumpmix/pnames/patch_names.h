#pragma once
// The merged wall-patch name index (PNAMES): loaded from a main WAD's PNAMES,
// grown by the patches that merged textures bring, written as a new PNAMES.
// One index per run; identification also uses it to recognise wall patches.

#include "base/memory.h"

#include <cstdint>

struct WadFile;

inline constexpr std::int32_t PnamesMaxCount = 32767;

// Loads the index from PNAMES data (copied; the caller keeps it). Data of 4
// bytes or less gives an empty, usable index.
void PnamesLoad(const void* data, std::int32_t size);
// Index of the name (compared after NormalizeName, 8 bytes), or -1.
std::int32_t PnamesFind(const char* name);
// Index of the name, appended at the end when it is new.
std::int32_t PnamesAdd(const char* name);
// The name at `index`, normalised into the 8-byte destination.
void PnamesGet(char* destination, std::int32_t index);
// Number of names; 0 when nothing is loaded.
std::int32_t PnamesCount();
// Writes the index as a PNAMES entry at the output's write position; returns its size.
std::int32_t PnamesWrite(WadFile& output);
void PnamesFree();
// Back to the start-of-run state (nothing loaded); for tests.
void PnamesReset();

// The index loaded from PNAMES data (as PnamesLoad) for as long as the scope
// lives, and freed when it goes. Loading while another scope holds the index
// is an internal bug, so the nesting of the scopes is the order in which the
// index's users take their turns.
class PnamesScope {
  public:
    PnamesScope(const void* data, std::int32_t size);
    explicit PnamesScope(const MemBlock<std::uint8_t>& data);
    ~PnamesScope();
    PnamesScope(const PnamesScope&) = delete;
    PnamesScope& operator=(const PnamesScope&) = delete;
};
