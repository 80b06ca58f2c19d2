#include "tables/exe_io.h"

#include <array>
#include <cstdio>
#include <vector>

#include "tables/game_tables.h"
#include "tables/table_sections.h"
#include "tables/version_profile.h"

namespace {

std::FILE* executable = nullptr;

enum class Transfer { Read, Write };

// Where each table lies in the executable, in the order both directions visit
// them. The two ammo arrays are contiguous in the file, so the second one
// follows the first without positioning again.
struct ExeStep {
    TableId table;
    std::int32_t VersionProfile::*offset; // nullptr: continue where the last table ended
};

constexpr std::array<ExeStep, 8> ExeLayout = {{
    {TableId::Things, &VersionProfile::thingOffset},
    {TableId::Sounds, &VersionProfile::soundOffset},
    {TableId::Frames, &VersionProfile::frameOffset},
    {TableId::Sprites, &VersionProfile::spriteOffset},
    {TableId::MaxAmmo, &VersionProfile::ammoOffset},
    {TableId::AmmoPerItem, nullptr},
    {TableId::Weapons, &VersionProfile::weaponOffset},
    {TableId::Text, &VersionProfile::textOffset},
}};

bool TransferSection(Transfer direction, const TableSection& section) {
    // The buffer starts as the table's current image, so a short read leaves
    // the part it did not reach as it was.
    std::vector<std::uint8_t> image(SectionBytes(section));
    if (!SectionToBytes(section, image)) {
        return false;
    }
    if (direction == Transfer::Write) {
        return std::fwrite(image.data(), 1, image.size(), executable) == image.size();
    }
    const bool complete = std::fread(image.data(), 1, image.size(), executable) == image.size();
    return SectionFromBytes(section, image) && complete;
}

// A table whose position fails is skipped; the others are still moved.
bool TransferTables(Transfer direction) {
    if (executable == nullptr) {
        return false;
    }
    const VersionProfile& profile = CurrentProfile();
    bool ok = true;
    bool positioned = false;
    for (const ExeStep& step : ExeLayout) {
        if (step.offset != nullptr) {
            const std::int32_t offset = profile.*step.offset;
            positioned = offset >= 0 && std::fseek(executable, offset, SEEK_SET) == 0;
        }
        const bool moved =
            positioned && TransferSection(direction, SectionOf(Tables(), profile, step.table));
        ok = ok && moved;
        positioned = positioned && moved;
    }
    if (direction == Transfer::Write) {
        ok = std::fflush(executable) == 0 && ok;
    }
    return ok;
}

} // namespace

bool OpenExecutable(const std::string& path) {
    CloseExecutable();
    executable = std::fopen(path.c_str(), "r+b");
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
