// LoadPatch of a fuzzed patch in each release: the first byte chooses the
// running release (its low two bits the version code, so all three profiles
// and both profile-1 releases) and whether the editor's keys or a batch load
// it; the rest is the patch file. A refused patch leaves every table as it
// was; an accepted one changes only what its format holds, and the tables it
// gave are saved back as the same bytes.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "patch/patch_file.h"
#include "tables/game_tables.h"
#include "tables/game_version.h"
#include "tables/table_sections.h"
#include "tables/version_profile.h"

namespace {

GameTables pattern; // what the tables hold before each load

void IgnoreNotice(const Outcome&) {}

// A table's bytes as the current profile stores it.
std::vector<std::uint8_t> Image(GameTables& tables, TableId id) {
    const TableSection section = SectionOf(tables, CurrentProfile(), id);
    std::vector<std::uint8_t> image(SectionBytes(section));
    SectionToBytes(section, image);
    return image;
}

bool SameTables(const GameTables& a, const GameTables& b) {
    return a.things == b.things && a.sounds == b.sounds && a.frames == b.frames &&
           a.sprites == b.sprites && a.maxAmmo == b.maxAmmo && a.ammoPerItem == b.ammoPerItem &&
           a.weapons == b.weapons && a.text == b.text;
}

// Whether `patch` begins with `image` from byte `from` on.
bool Holds(std::span<const std::uint8_t> patch, const std::vector<std::uint8_t>& image,
           std::size_t from) {
    return patch.size() >= image.size() &&
           std::equal(image.begin() + static_cast<std::ptrdiff_t>(from), image.end(),
                      patch.begin() + static_cast<std::ptrdiff_t>(from));
}

// The release a format-4 patch was made for, as its release byte says.
int PatchVersionCode(int releaseByte) {
    return releaseByte == 16 ? 1 : releaseByte == 20 ? 2 : releaseByte == 17 ? 3 : -1;
}

void CheckAccepted(std::span<const std::uint8_t> patch, GameTables& before) {
    GameTables& tables = Tables();
    const int profile = CurrentProfileIndex();
    // The clipboard slot lives only in memory.
    const auto clipboard = static_cast<std::ptrdiff_t>(
        static_cast<std::size_t>(CurrentProfile().thingSlots - 1) * THING_STRIDE);
    FUZZ_CHECK(std::equal(tables.things.begin() + clipboard, tables.things.end(),
                          before.things.begin() + clipboard));
    if (profile == 0) {
        const int format = patch[1];
        FUZZ_CHECK(patch[0] == 12 && (format == 1 || format == 2));
        std::vector<std::uint8_t> image = PatchImage();
        if (format == 1) {
            FUZZ_CHECK(Image(tables, TableId::Frames) == Image(before, TableId::Frames));
            image.resize(9290); // release, format, things, ammo and weapons
        }
        FUZZ_CHECK(Holds(patch, image, 2));
        return;
    }
    if (patch[0] == 12) { // converted from the old layout: no sound, sprite or text
        FUZZ_CHECK(tables.sounds == before.sounds && tables.sprites == before.sprites &&
                   tables.text == before.text);
        return;
    }
    FUZZ_CHECK(patch.size() >= PatchHeaderLength + 2 && patch[0] == 'P');
    const std::vector<std::uint8_t> image = PatchImage();
    if (PatchVersionCode(patch[PatchHeaderLength]) == CurrentVersionCode()) {
        FUZZ_CHECK(Holds(patch, image, PatchHeaderLength));
    } else {
        FUZZ_CHECK(tables.sounds == before.sounds && tables.sprites == before.sprites &&
                   tables.text == before.text);
        const std::size_t shared = image.size() - Image(tables, TableId::Sounds).size() -
                                   Image(tables, TableId::Sprites).size() -
                                   Image(tables, TableId::Text).size();
        std::vector<std::uint8_t> sharedImage(image.begin(),
                                              image.begin() + static_cast<std::ptrdiff_t>(shared));
        FUZZ_CHECK(Holds(patch, sharedImage, PatchHeaderLength + 2));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    SetPatchNoticeFunction(&IgnoreNotice);
    AllocateGameTables(pattern);
    int table = 0;
    for (auto* bytes : {&pattern.things, &pattern.sounds, &pattern.frames, &pattern.sprites,
                        &pattern.maxAmmo, &pattern.ammoPerItem, &pattern.weapons, &pattern.text}) {
        for (std::size_t i = 0; i < bytes->size(); ++i) {
            (*bytes)[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(table) * 31);
        }
        ++table;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const GameVersion& version = GameVersions[data[0] & 3];
    SetCurrentProfileIndex(version.profileIndex);
    SetCurrentVersionCode(version.versionCode);
    const PatchCaller caller = ((data[0] >> 2) & 1) != 0 ? PatchCaller::Batch : PatchCaller::Editor;
    const std::span<const std::uint8_t> patch(data + 1, size - 1);
    Tables() = pattern;
    const Outcome loaded = LoadPatchImage("fuzz.qvr", patch, caller);
    FUZZ_CHECK(loaded.kind == OutcomeKind::Ok || loaded.kind == OutcomeKind::Failed);
    if (!loaded) {
        FUZZ_CHECK(SameTables(Tables(), pattern));
    } else {
        CheckAccepted(patch, pattern);
    }
    return 0;
}
