#pragma once

#include <array>
#include <cstdint>

// Where each table lies in one kind of executable and how big it is. Offsets
// are byte offsets in the executable file; only they can be changed (through
// the configuration file), the rest is fixed per profile.
struct VersionProfile {
    std::int32_t thingOffset;
    std::int32_t soundOffset;
    std::int32_t frameOffset;
    std::int32_t spriteOffset;
    std::int32_t ammoOffset;
    std::int32_t weaponOffset;
    std::int32_t textOffset;
    int thingSlots; // the executable's records + 1 slot that lives only in memory
    int soundCount;
    int frameCount;
    int spriteCount;
    int ammoCount;
    int weaponCount;
    int textStringCount;
    int thingSize; // bytes per thing record in the file (88 or 92)
    int soundSize;
    int frameSize;
    int spriteSize;
    int ammoSize;
    int weaponSize;
    int textSize;
    std::int32_t textBase; // pointer value addressing the text block's first byte
};

inline constexpr int VersionProfileCount = 3;

// The profiles as the releases have them, before any configuration.
extern const std::array<VersionProfile, VersionProfileCount> DefaultVersionProfiles;

// --- The run's current profile and version (module state) ---

// The profile every table access goes through.
const VersionProfile& CurrentProfile();
int CurrentProfileIndex();
// Ignores an index outside 0..2 and returns false; the current index stays.
bool SetCurrentProfileIndex(int profileIndex);

int CurrentVersionCode();
// Ignores a code outside 0..3 and returns false.
bool SetCurrentVersionCode(int versionCode);

// A profile whose offsets the configuration may change.
VersionProfile& ProfileForUpdate(int profileIndex);

// Back to the default profiles, profile 0 and version 0 (program start, tests).
void ResetVersionProfiles();
