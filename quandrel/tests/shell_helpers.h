#pragma once

#include <filesystem>
#include <functional>
#include <string>

// Small helpers of the tests that drive programs through a shell and tmux.

// Runs a shell command and returns its standard output (standard error dropped).
std::string RunCommand(const std::string& command);

// The whole content of a text file, or "" when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// Polls `done` every 50 ms for up to 10 seconds (generous for a loaded machine,
// still bounded); its last answer.
bool WaitFor(const std::function<bool()>& done);
