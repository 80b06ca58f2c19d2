/*
 * Holds the run's profiles, current profile index and version code as one module-level state,
 * starting from copies of DefaultVersionProfiles. The setters reject values out of range, so
 * CurrentProfile can index without a check; ProfileForUpdate edits the run's copy and leaves the
 * defaults unchanged.
 */
#include "tables/version_profile.h"

#include "tables/game_version.h"

// The last two profiles differ only in textStringCount and textSize; GameVersions says which
// release uses which profile.
const std::array<VersionProfile, VersionProfileCount> DefaultVersionProfiles = {{
    // Doom 1.2
    {570312, 553292, 555944, 555524, 547708, 547740, 455700, 104, 62, 512,   105,
     4,      8,      762,    88,     36,     28,     4,      4,   24, 15664, 0},
    // Doom 1.666 and Doom II 1.7
    {650512, 618964, 623436, 622884, 612116, 612148, 664104, 138, 107, 966,   138,
     4,      9,      1053,   92,     36,     28,     4,      4,   24,  22540, 129044},
    // Doom II 1.666
    {650512, 618964, 623436, 622884, 612116, 612148, 664104, 138, 107, 966,   138,
     4,      9,      1047,   92,     36,     28,     4,      4,   24,  22460, 129044},
}};

namespace {

struct ProfileState {
    // A copy, so configured offsets last until ResetVersionProfiles.
    std::array<VersionProfile, VersionProfileCount> profiles = DefaultVersionProfiles;
    int profileIndex = 0;
    int versionCode = 0;
};

ProfileState state;

} // namespace

const VersionProfile& CurrentProfile() {
    return state.profiles[static_cast<std::size_t>(state.profileIndex)];
}

int CurrentProfileIndex() {
    return state.profileIndex;
}

bool SetCurrentProfileIndex(int profileIndex) {
    if (profileIndex < 0 || profileIndex >= VersionProfileCount) {
        return false;
    }
    state.profileIndex = profileIndex;
    return true;
}

int CurrentVersionCode() {
    return state.versionCode;
}

bool SetCurrentVersionCode(int versionCode) {
    if (versionCode < 0 || versionCode >= GameVersionCount) {
        return false;
    }
    state.versionCode = versionCode;
    return true;
}

VersionProfile& ProfileForUpdate(int profileIndex) {
    if (profileIndex < 0 || profileIndex >= VersionProfileCount) {
        // An out-of-range index edits the current profile instead, so the caller always gets a
        // valid reference.
        profileIndex = state.profileIndex;
    }
    return state.profiles[static_cast<std::size_t>(profileIndex)];
}

void ResetVersionProfiles() {
    // Offsets, profile index and version code are reset together.
    state = ProfileState{};
}
