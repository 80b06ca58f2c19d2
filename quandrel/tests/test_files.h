#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

// The byte a stand-in executable holds at `position`: a fixed pattern that
// gives every table field a distinct, recognisable value.
std::uint8_t StandInByte(std::size_t position);

// Writes a stand-in executable of exactly `size` bytes (one of the releases'
// sizes, or any other) made of the pattern above.
void WriteStandInExe(const std::string& path, std::size_t size);

// Runs a program in `directory` with no standard input and returns its exit
// code (-1 when it could not run or was killed at the time limit); standard
// output and standard error go to `output`, as a terminal would show them.
int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::string& directory, std::string& output);
