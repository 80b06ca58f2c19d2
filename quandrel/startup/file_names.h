#pragma once

#include <string>

// The name under which a file the program looks for exists: the exact name
// when it exists, else the same name in any case (as DOS finds names), else
// the name unchanged (so that an error message shows what was asked for).
std::string ExistingFileName(const std::string& name);

// `directory` + the platform's separator (none when empty or when it already
// ends in one) + `name`.
std::string JoinPath(const std::string& directory, const std::string& name);
