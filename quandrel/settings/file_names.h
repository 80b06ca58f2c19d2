#pragma once

#include <string>

// `directory` + the platform's separator (none when empty or when it already
// ends in one) + `name`.
std::string JoinPath(const std::string& directory, const std::string& name);
