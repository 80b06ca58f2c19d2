#include "startup/read_settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/console.h"
#include "platform/dos.h"
#include "startup/editor_settings.h"
#include "tables/version_profile.h"

namespace {

enum class ValueKind { Text, ProfileIndex, Size, Offset, Hex16, Int16 };

struct SettingKey {
    const char* key;
    ValueKind kind;
    std::string EditorSettings::*text = nullptr;
    std::int16_t EditorSettings::*int16 = nullptr;
    std::int32_t VersionProfile::*offset = nullptr;
};

const std::array<SettingKey, 17> SettingKeys = {{
    {"doompath", ValueKind::Text, &EditorSettings::doompath},
    {"doomexe", ValueKind::Text, &EditorSettings::doomexe},
    {"doomwad", ValueKind::Text, &EditorSettings::doomwad},
    {"doomargs", ValueKind::Text, &EditorSettings::doomargs},
    {"patchdir", ValueKind::Text, &EditorSettings::patchdir},
    {"doomver", ValueKind::ProfileIndex},
    {"doomsize", ValueKind::Size},
    {"thingoff", ValueKind::Offset, nullptr, nullptr, &VersionProfile::thingOffset},
    {"soundoff", ValueKind::Offset, nullptr, nullptr, &VersionProfile::soundOffset},
    {"frameoff", ValueKind::Offset, nullptr, nullptr, &VersionProfile::frameOffset},
    {"spriteoff", ValueKind::Offset, nullptr, nullptr, &VersionProfile::spriteOffset},
    {"ammooff", ValueKind::Offset, nullptr, nullptr, &VersionProfile::ammoOffset},
    {"weaponoff", ValueKind::Offset, nullptr, nullptr, &VersionProfile::weaponOffset},
    {"textoff", ValueKind::Offset, nullptr, nullptr, &VersionProfile::textOffset},
    {"sbaddress", ValueKind::Hex16},
    {"sbirq", ValueKind::Int16, nullptr, &EditorSettings::sbIrq},
    {"sbdma", ValueKind::Int16, nullptr, &EditorSettings::sbDma},
}};

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

// A number read the way the C library's atol reads it: leading digits count,
// anything after them is ignored, no digits give 0.
long long Decimal(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);
}

// Stores a value; false when the value is not acceptable for its key.
bool Store(const SettingKey& key, const std::string& value) {
    EditorSettings& settings = Settings();
    switch (key.kind) {
    case ValueKind::Text:
        settings.*key.text = value;
        return true;
    case ValueKind::ProfileIndex:
        return SetCurrentProfileIndex(static_cast<int>(std::clamp(Decimal(value), -1LL, 3LL)));
    case ValueKind::Size:
        settings.doomsize = static_cast<std::int32_t>(Decimal(value));
        return true;
    case ValueKind::Offset:
        ProfileForUpdate(CurrentProfileIndex()).*key.offset =
            static_cast<std::int32_t>(Decimal(value));
        return true;
    case ValueKind::Hex16:
        settings.sbAddress = static_cast<std::uint16_t>(std::strtoul(value.c_str(), nullptr, 16));
        return true;
    case ValueKind::Int16:
        settings.*key.int16 = static_cast<std::int16_t>(Decimal(value));
        return true;
    }
    return false;
}

// Handles one line; false when reading must stop.
bool ReadLine(std::string line) {
    line.erase(
        std::find_if(line.begin(), line.end(), [](char ch) { return ch == '\r' || ch == '\n'; }),
        line.end());
    if (line.empty() || line[0] == '#') {
        return true;
    }
    std::size_t at = 0;
    const auto word = [&]() {
        while (at < line.size() && IsBlank(line[at])) {
            ++at;
        }
        const std::size_t start = at;
        while (at < line.size() && !IsBlank(line[at])) {
            ++at;
        }
        return line.substr(start, at - start);
    };
    std::string key = word();
    const std::string separator = word();
    if (key.empty()) {
        return true; // a line of blanks only
    }
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    const auto found = std::find_if(SettingKeys.begin(), SettingKeys.end(),
                                    [&](const SettingKey& entry) { return key == entry.key; });
    if (found == SettingKeys.end()) {
        ConPrint("Invalid line in Quandrel.ini!\n");
        return false;
    }
    // The value is everything after the blank that ends the separator, so blanks
    // inside it stay (doomargs carries several arguments this way).
    if (separator.empty() || at >= line.size()) {
        ConPrint("Invalid line in Quandrel.ini: \"%s\" has no value!\n", line.c_str());
        return false;
    }
    const std::string value = line.substr(at + 1);
    if (!Store(*found, value)) {
        ConPrint("Invalid line in Quandrel.ini: doomver must be 0, 1 or 2!\n");
        return false;
    }
    return true;
}

} // namespace

void ReadSettings() {
    std::FILE* file = DosOpen("quandrel.ini", "rb");
    if (file == nullptr) {
        ConPrint("Quandrel.ini not found.\n");
        return;
    }
    std::string line;
    for (int ch = std::fgetc(file);; ch = std::fgetc(file)) {
        if (ch != EOF) {
            line.push_back(static_cast<char>(ch));
        }
        if (ch == '\n' || ch == EOF) {
            if (!line.empty() && !ReadLine(line)) {
                break;
            }
            line.clear();
        }
        if (ch == EOF) {
            break;
        }
    }
    std::fclose(file);
}
