#include "patch/merge_patch.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

#include "patch/default_tables.h"
#include "patch/patch_file.h"
#include "platform/dos/dos.h"
#include "tables/game_tables.h"
#include "tables/game_version.h"
#include "tables/le_bytes.h"
#include "tables/table_sections.h"
#include "tables/version_profile.h"

namespace {

// Every table of 32-bit values a merge compares; the text block is walked
// string by string instead.
constexpr std::array<TableId, 7> ValueTables = {
    TableId::Things,  TableId::Sounds,      TableId::Frames, TableId::Sprites,
    TableId::MaxAmmo, TableId::AmmoPerItem, TableId::Weapons};

// Values are compared whole, never byte by byte, so a changed value is taken
// from the patch entire and never mixed with the user's bytes. Thing records
// are compared over their whole slot (all 23 fields); in profile 0 the last
// field is the same in every copy since profile-0 patches do not carry it.
void MergeValues(GameTables& tables, GameTables& defaults, GameTables& patch,
                 const VersionProfile& profile) {
    for (TableId id : ValueTables) {
        const TableSection into = SectionOf(tables, profile, id);
        const TableSection base = SectionOf(defaults, profile, id);
        const TableSection merged = SectionOf(patch, profile, id);
        const std::size_t words = std::max(merged.stride, merged.recordSize) / 4;
        for (std::size_t r = 0; r < merged.count; ++r) {
            for (std::size_t w = 0; w < words; ++w) {
                const std::size_t at = r * merged.stride + w * 4;
                if (at + 4 > merged.memory->size() || at + 4 > base.memory->size() ||
                    at + 4 > into.memory->size()) {
                    return;
                }
                const std::int32_t value = ReadLe32(*merged.memory, at);
                if (value != ReadLe32(*base.memory, at)) {
                    WriteLe32(*into.memory, at, value);
                }
            }
        }
    }
}

// Walks the merged patch's strings; each one that differs from the default
// string at the same offset replaces the game's string there, with its zero.
// A string that runs to the end of the block without a zero is copied as far
// as the block goes.
void MergeText(GameTables& tables, const GameTables& defaults, const GameTables& patch,
               const VersionProfile& profile) {
    const std::size_t blockEnd =
        std::min({static_cast<std::size_t>(std::max(profile.textSize, 0)), tables.text.size(),
                  defaults.text.size(), patch.text.size()});
    for (std::size_t offset = 0; offset < blockEnd;) {
        const std::string text = TextAt(patch, static_cast<std::int32_t>(offset));
        if (text != TextAt(defaults, static_cast<std::int32_t>(offset))) {
            const std::size_t bytes = std::min(text.size() + 1, blockEnd - offset);
            const auto from = patch.text.begin() + static_cast<std::ptrdiff_t>(offset);
            std::copy(from, from + static_cast<std::ptrdiff_t>(bytes),
                      tables.text.begin() + static_cast<std::ptrdiff_t>(offset));
        }
        offset += static_cast<std::size_t>(TextSlotSize(text.size()));
    }
}

} // namespace

Outcome MergeLoadDefaults(PatchMerge& merge) {
    // Both patches are loaded over copies, never into the run's tables: a
    // refused or cancelled merge leaves those as they were. The merged patch
    // goes over the defaults, so what it does not hold (the sections of
    // another release) is the same in both copies and carries nothing over.
    if (!AllocateGameTables(merge.defaults) || !AllocateGameTables(merge.merged)) {
        return {OutcomeKind::Failed, "Out of memory!"};
    }
    std::error_code error;
    if (!std::filesystem::exists(DosFindPath(DefaultPatchPath()), error)) {
        // A merge keeps only what a patch changes against the release's own
        // tables, which that patch holds.
        return {OutcomeKind::Failed,
                "Merging needs " +
                    std::string(GameVersionByCode(CurrentVersionCode()).defaultPatch) +
                    ": make it with -save from the unchanged game!"};
    }
    if (Outcome loaded = LoadDefaultTables(merge.defaults); !loaded) {
        return loaded;
    }
    merge.merged = merge.defaults;
    return {};
}

Outcome MergePatchFile(PatchMerge& merge, const std::string& name) {
    if (Outcome loaded = LoadPatchInto(merge.merged, name, PatchCaller::Editor); !loaded) {
        return loaded;
    }
    GameTables& tables = Tables();
    MergeValues(tables, merge.defaults, merge.merged, CurrentProfile());
    MergeText(tables, merge.defaults, merge.merged, CurrentProfile());
    return {OutcomeKind::Ok, "File successfully merged."};
}
