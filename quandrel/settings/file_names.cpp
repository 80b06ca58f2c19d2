#include "settings/file_names.h"

#include <filesystem>

std::string JoinPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) {
        return name;
    }
    const char last = directory.back();
    if (last == '/' || last == '\\') {
        return directory + name;
    }
    return directory + static_cast<char>(std::filesystem::path::preferred_separator) + name;
}
