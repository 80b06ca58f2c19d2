#include "startup/read_settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "settings/editor_settings.h"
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

// The numbers a kind of value accepts: its base and range, and how a refusal
// describes them.
struct NumberRule {
    int base;
    long long low;
    long long high;
    const char* description;
};

NumberRule RuleOf(ValueKind kind) {
    switch (kind) {
    case ValueKind::ProfileIndex:
        return {10, 0, 2, "must be 0, 1 or 2"};
    case ValueKind::Hex16:
        return {16, 0, 0xFFFF, "must be a hexadecimal number within 16 bits"};
    case ValueKind::Int16:
        return {10, INT16_MIN, INT16_MAX, "must be a whole decimal number within 16 bits"};
    default:
        return {10, INT32_MIN, INT32_MAX, "must be a whole decimal number within 32 bits"};
    }
}

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

// The whole of `text`, blanks around it aside, as a number of the rule's base
// and range; nothing for anything else (a prefix, a fraction, trailing
// letters, a value too large).
std::optional<long long> WholeNumber(std::string_view text, const NumberRule& rule) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    const bool negative = rule.base == 10 && !text.empty() && text.front() == '-';
    if (rule.base == 10 && !text.empty() && (text.front() == '-' || text.front() == '+')) {
        text.remove_prefix(1);
    }
    if (rule.base == 16 && text.size() > 2 && text[0] == '0' &&
        (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2); // "0x" is accepted, as the C library's strtol accepts it
    }
    if (text.empty()) {
        return std::nullopt;
    }
    long long magnitude = 0;
    for (const char ch : text) {
        const int digit = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0'
                          : rule.base == 16 && std::isxdigit(static_cast<unsigned char>(ch))
                              ? std::tolower(static_cast<unsigned char>(ch)) - 'a' + 10
                              : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        magnitude = magnitude * rule.base + digit;
        if (magnitude > (1LL << 32)) {
            return std::nullopt; // beyond every range, and no overflow further on
        }
    }
    const long long value = negative ? -magnitude : magnitude;
    if (value < rule.low || value > rule.high) {
        return std::nullopt;
    }
    return value;
}

// Stores a value; false when the value is not acceptable for its key.
bool Store(const SettingKey& key, const std::string& value) {
    EditorSettings& settings = Settings();
    if (key.kind == ValueKind::Text) {
        // Blanks around a name are no part of it ("patchdir = patches " is "patches").
        const std::size_t first = value.find_first_not_of(" \t");
        const std::size_t last = value.find_last_not_of(" \t");
        settings.*key.text = value.substr(first, last - first + 1);
        return true;
    }
    const std::optional<long long> number = WholeNumber(value, RuleOf(key.kind));
    if (!number) {
        return false;
    }
    switch (key.kind) {
    case ValueKind::Text:
        break;
    case ValueKind::ProfileIndex:
        return SetCurrentProfileIndex(static_cast<int>(*number));
    case ValueKind::Size:
        settings.doomsize = static_cast<std::int32_t>(*number);
        break;
    case ValueKind::Offset:
        ProfileForUpdate(CurrentProfileIndex()).*key.offset = static_cast<std::int32_t>(*number);
        break;
    case ValueKind::Hex16:
        settings.sbAddress = static_cast<std::uint16_t>(*number);
        break;
    case ValueKind::Int16:
        settings.*key.int16 = static_cast<std::int16_t>(*number);
        break;
    }
    return true;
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
    const std::string key = word();
    const std::string separator = word();
    if (key.empty()) {
        return true; // a line of blanks only
    }
    const auto found =
        std::find_if(SettingKeys.begin(), SettingKeys.end(),
                     [&](const SettingKey& entry) { return SameIgnoringCase(key, entry.key); });
    if (found == SettingKeys.end()) {
        ConPrint("Invalid line in Quandrel.ini: %s\n", line.c_str()); // the key is its first word
        return false;
    }
    // The value is everything after the blank that ends the separator, so blanks
    // inside it stay (doomargs carries several arguments this way); blanks
    // around it do not count. A value of blanks only is no value.
    const std::string value = at < line.size() ? line.substr(at + 1) : std::string();
    if (separator.empty() || std::all_of(value.begin(), value.end(), IsBlank)) {
        ConPrint("Invalid line in Quandrel.ini: \"%s\" has no value!\n", line.c_str());
        return false;
    }
    if (!Store(*found, value)) {
        ConPrint("Invalid line in Quandrel.ini: %s %s, not \"%s\"!\n", found->key,
                 RuleOf(found->kind).description, value.c_str());
        return false;
    }
    return true;
}

} // namespace

bool ReadSettings() {
    const FileHandle file = DosOpen("quandrel.ini", "rb");
    if (!file) {
        ConPrint("Quandrel.ini not found.\n");
        return true;
    }
    return ReadSettingsFrom(file.get());
}

bool ReadSettingsFrom(std::FILE* file) {
    std::string line;
    for (int ch = std::fgetc(file);; ch = std::fgetc(file)) {
        if (ch != EOF) {
            line.push_back(static_cast<char>(ch));
        }
        if (ch == '\n' || ch == EOF) {
            if (!line.empty() && !ReadLine(line)) {
                return false;
            }
            line.clear();
        }
        if (ch == EOF) {
            return true;
        }
    }
}
