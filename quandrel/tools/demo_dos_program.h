#pragma once

#include <cstddef>
#include <cstdint>

// The demo game's DOS program (demo_dos_program.asm, assembled at build time):
// an MZ executable whose load image reads values from its own file at the
// offsets of its value list and prints them, and into DEMO.TXT beside itself.
extern const std::uint8_t DemoDosProgram[];
extern const std::size_t DemoDosProgramSize;

// The mark before the value list: a count byte follows, then the slots.
inline constexpr const char* DemoValueListMark = "QUANDREL-DEMO-VALUES";
inline constexpr int DemoValueSlots = 8;       // slots in the list
inline constexpr int DemoValueLabelBytes = 28; // a zero-terminated label in each slot
