// quandrel.ini read into the settings. Whatever the file holds, the values
// read are within their ranges, and the settings written back as a file and
// read again from the defaults come out the same.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "settings/editor_settings.h"
#include "startup/read_settings.h"
#include "tables/exe_io.h"
#include "tables/version_profile.h"

namespace {

// What one read of the settings leaves behind: the editor settings, every profile's table offsets
// and the index of the profile in use.
struct SettingsState {
    EditorSettings settings;
    std::array<VersionProfile, VersionProfileCount> profiles;
    int profileIndex;
};

// Snapshots the state after a read, copying each profile, 0 to VersionProfileCount - 1, from
// ProfileForUpdate.
SettingsState Current() {
    SettingsState state{Settings(), {}, CurrentProfileIndex()};
    for (int p = 0; p < VersionProfileCount; ++p) {
        state.profiles[static_cast<std::size_t>(p)] = ProfileForUpdate(p);
    }
    return state;
}

// Only the seven table offsets take part in the comparison; no other profile member is checked.
bool SameOffsets(const VersionProfile& a, const VersionProfile& b) {
    return a.thingOffset == b.thingOffset && a.soundOffset == b.soundOffset &&
           a.frameOffset == b.frameOffset && a.spriteOffset == b.spriteOffset &&
           a.ammoOffset == b.ammoOffset && a.weaponOffset == b.weaponOffset &&
           a.textOffset == b.textOffset;
}

bool Same(const SettingsState& a, const SettingsState& b) {
    const EditorSettings& x = a.settings;
    const EditorSettings& y = b.settings;
    // The round trip must keep all nine editor settings and the profile index, as well as every
    // profile's offsets.
    bool same = x.doompath == y.doompath && x.doomexe == y.doomexe && x.doomwad == y.doomwad &&
                x.doomargs == y.doomargs && x.patchdir == y.patchdir && x.doomsize == y.doomsize &&
                x.sbAddress == y.sbAddress && x.sbIrq == y.sbIrq && x.sbDma == y.sbDma &&
                a.profileIndex == b.profileIndex;
    for (std::size_t p = 0; p < a.profiles.size(); ++p) {
        same = same && SameOffsets(a.profiles[p], b.profiles[p]);
    }
    return same;
}

// The settings as a file of the program's own form.
std::string SettingsText(const SettingsState& state) {
    std::string text;
    const auto line = [&](const char* key, const std::string& value) {
        text += std::string(key) + " = " + value + "\n";
    };
    const EditorSettings& s = state.settings;
    const std::pair<const char*, const std::string*> texts[] = {
        {"doompath", &s.doompath}, {"doomexe", &s.doomexe},   {"doomwad", &s.doomwad},
        {"doomargs", &s.doomargs}, {"patchdir", &s.patchdir},
    };
    // Empty text settings get no line, so reading the file back leaves them at their reset values.
    for (const auto& [key, value] : texts) {
        if (!value->empty()) {
            line(key, *value);
        }
    }
    // Each profile's offsets are written right after a doomver line naming that profile.
    for (int p = 0; p < VersionProfileCount; ++p) {
        const VersionProfile& profile = state.profiles[static_cast<std::size_t>(p)];
        line("doomver", std::to_string(p));
        line("thingoff", std::to_string(profile.thingOffset));
        line("soundoff", std::to_string(profile.soundOffset));
        line("frameoff", std::to_string(profile.frameOffset));
        line("spriteoff", std::to_string(profile.spriteOffset));
        line("ammooff", std::to_string(profile.ammoOffset));
        line("weaponoff", std::to_string(profile.weaponOffset));
        line("textoff", std::to_string(profile.textOffset));
    }
    // This is written after the loop, so it is the last doomver line in the file and names the
    // profile in use.
    line("doomver", std::to_string(state.profileIndex));
    line("doomsize", std::to_string(s.doomsize));
    char hex[8];
    // The address is written in hexadecimal; for example, 0x220 is written as "220".
    std::snprintf(hex, sizeof hex, "%X", s.sbAddress);
    line("sbaddress", hex);
    line("sbirq", std::to_string(s.sbIrq));
    line("sbdma", std::to_string(s.sbDma));
    return text;
}

// Both resets run first, so every read starts from the defaults and nothing from an earlier input
// carries over.
bool ReadFrom(const std::uint8_t* data, std::size_t size) {
    ResetVersionProfiles();
    ResetSettings();
    std::FILE* file = FuzzStream(data, size);
    FUZZ_CHECK(file != nullptr);
    const bool read = ReadSettingsFrom(file);
    std::fclose(file);
    return read;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first read's result is ignored: even a refused file must leave the values within their
    // ranges.
    ReadFrom(data, size);
    const SettingsState read = Current();
    FUZZ_CHECK(read.profileIndex >= 0 && read.profileIndex < VersionProfileCount);

    // Whatever the offsets, placing the tables never overflows: a table lies
    // inside the executable or is named.
    for (int p = 0; p < VersionProfileCount; ++p) {
        // This loop changes the current profile; the read-back below sets it again from the final
        // doomver line.
        SetCurrentProfileIndex(p);
        for (const std::int64_t exeSize :
             {std::int64_t{0}, std::int64_t{687001}, INT64_C(1) << 33}) {
            // The check runs with an empty executable, a middling size and one past 32 bits; a
            // reported table must start before 0 or end past that size.
            if (const std::optional<TablePlace> outside = TableOutsideExecutable(exeSize)) {
                FUZZ_CHECK(outside->offset < 0 || outside->offset + outside->bytes > exeSize);
            }
        }
    }

    // The text is never empty because the doomver lines are always written, so FuzzStream gets at
    // least one byte; reading it must succeed and give back the same state.
    const std::string text = SettingsText(read);
    FUZZ_CHECK(ReadFrom(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    FUZZ_CHECK(Same(Current(), read));
    return 0;
}
