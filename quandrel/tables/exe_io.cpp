#include "tables/exe_io.h"

#include <array>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/dos.h"
#include "tables/game_tables.h"
#include "tables/table_sections.h"
#include "tables/version_profile.h"

namespace {

std::FILE* executable = nullptr;

enum class Transfer { Read, Write };

// Where each table lies in the executable, in the order both directions visit
// them, with the configuration key that moves it. The two ammo arrays are
// contiguous in the file, so the second one follows the first without
// positioning again.
struct ExeStep {
    TableId table;
    std::int32_t VersionProfile::*offset; // nullptr: continue where the last table ended
    const char* key;
    const char* name;
};

constexpr std::array<ExeStep, 8> ExeLayout = {{
    {TableId::Things, &VersionProfile::thingOffset, "thingoff", "thing table"},
    {TableId::Sounds, &VersionProfile::soundOffset, "soundoff", "sound table"},
    {TableId::Frames, &VersionProfile::frameOffset, "frameoff", "frame table"},
    {TableId::Sprites, &VersionProfile::spriteOffset, "spriteoff", "sprite table"},
    {TableId::MaxAmmo, &VersionProfile::ammoOffset, "ammooff", "ammo tables"},
    {TableId::AmmoPerItem, nullptr, "ammooff", "ammo tables"},
    {TableId::Weapons, &VersionProfile::weaponOffset, "weaponoff", "weapon table"},
    {TableId::Text, &VersionProfile::textOffset, "textoff", "text block"},
}};

// Every table's place in the file under `profile`, one per offset.
std::vector<TablePlace> Places(const VersionProfile& profile) {
    std::vector<TablePlace> places;
    for (const ExeStep& step : ExeLayout) {
        const auto bytes =
            static_cast<std::int64_t>(SectionBytes(SectionOf(Tables(), profile, step.table)));
        if (step.offset == nullptr) {
            places.back().bytes += bytes; // the layout starts with an offset
        } else {
            places.push_back(TablePlace{step.key, step.name, profile.*step.offset, bytes});
        }
    }
    return places;
}

// Moves one table's file image; the images of a read are kept apart until
// every table has been read.
bool TransferSection(Transfer direction, const TableSection& section,
                     std::vector<std::uint8_t>& image) {
    image.resize(SectionBytes(section));
    if (direction == Transfer::Write) {
        return SectionToBytes(section, image) &&
               std::fwrite(image.data(), 1, image.size(), executable) == image.size();
    }
    return std::fread(image.data(), 1, image.size(), executable) == image.size();
}

// Nothing is moved unless every table lies inside the file; a read changes
// the tables only when every table was read whole.
bool TransferTables(Transfer direction) {
    if (executable == nullptr || TableOutsideExecutable(ExecutableSize())) {
        return false;
    }
    const VersionProfile& profile = CurrentProfile();
    std::array<std::vector<std::uint8_t>, ExeLayout.size()> images;
    for (std::size_t i = 0; i < ExeLayout.size(); ++i) {
        const ExeStep& step = ExeLayout[i];
        if (step.offset != nullptr && std::fseek(executable, profile.*step.offset, SEEK_SET) != 0) {
            return false;
        }
        if (!TransferSection(direction, SectionOf(Tables(), profile, step.table), images[i])) {
            return false;
        }
    }
    if (direction == Transfer::Write) {
        return std::fflush(executable) == 0;
    }
    for (std::size_t i = 0; i < ExeLayout.size(); ++i) {
        SectionFromBytes(SectionOf(Tables(), profile, ExeLayout[i].table), images[i]);
    }
    return true;
}

} // namespace

std::optional<TablePlace> TableOutsideExecutable(std::int64_t size) {
    for (const TablePlace& place : Places(CurrentProfile())) {
        if (place.offset < 0 || place.offset + place.bytes > size) {
            return place;
        }
    }
    return std::nullopt;
}

bool OpenExecutable(const std::string& path) {
    CloseExecutable();
    executable = DosOpen(path, "r+b");
    return executable != nullptr;
}

bool ExecutableIsOpen() {
    return executable != nullptr;
}

void CloseExecutable() {
    if (executable != nullptr) {
        std::fclose(executable);
        executable = nullptr;
    }
}

std::int64_t ExecutableSize() {
    if (executable == nullptr || std::fseek(executable, 0, SEEK_END) != 0) {
        return -1;
    }
    return std::ftell(executable);
}

bool LoadTables() {
    return TransferTables(Transfer::Read);
}

bool WriteTables() {
    return TransferTables(Transfer::Write);
}
