#pragma once

#include <cstdint>
#include <string>

// The names the screens show for the numbers that refer to other records.
// None reads outside the tables: a number that names no record, and a text
// offset that falls outside the text block, give "ERROR".

inline constexpr const char* NameNone = "none";
inline constexpr const char* NameError = "ERROR";

// A frame's picture name: its sprite's name and the letter 'A' + the low 8
// bits of its sub-number. "none" for frame 0.
std::string FrameName(std::int32_t frame);

// The name of sound number `sound` (record sound - 1); "none" for 0.
std::string SoundName(std::int32_t sound);

// The name of sprite `sprite`, read at its text offset.
std::string SpriteName(std::int32_t sprite);

// The display name of thing slot `thing` in the current profile.
std::string ThingName(int thing);

// The index of the text-block string that holds the pointer's text offset
// (the string starting there, or the one whose slot contains it), or -1 when
// the offset lies beyond the block's strings. Only the low 16 bits of the
// pointer and of textBase take part.
int StringIndexAt(std::int32_t pointer);
