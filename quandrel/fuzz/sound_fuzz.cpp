// PlaySoundLump of a fuzzed sound lump through the Sound Blaster driver, the
// emulated card and the platform's null audio output. A halted processor lets
// the emulated time pass at once: the output has played whatever was queued
// (the platform's halt hook, in place of the real-time wait). The card
// plays exactly the samples the lump holds (its count, cut at the lump's
// end), and the driver and the card are idle afterwards.

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "platform/pc/audio_out.h"
#include "platform/pc/cpu_interrupts.h"
#include "platform/pc/pc_machine.h"
#include "platform/pc/sb_card.h"
#include "preview/sound_play.h"
#include "preview/wad_lookup.h"
#include "sound/sb_driver.h"
#include "sound/sb_driver_state.h"
#include "tables/le_bytes.h"

namespace {

bool NoKey() {
    return false;
}

void OutputPlaysAtOnce() {
    AudioOutClear();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    AudioOutUseNull(true);
    unsetenv("BLASTER");
    PcReset();
    SbReset();
    SoundPlayReset();
    SbSetKeyCheck(&NoKey);
    PcSetHaltWait(&OutputPlaysAtOnce);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    std::FILE* wad = FuzzStream(data, size);
    FUZZ_CHECK(wad != nullptr);
    WadEntry entry;
    entry.offset = 0;
    entry.size = static_cast<std::int32_t>(std::min<std::size_t>(size, INT32_MAX));
    entry.name = "DSFUZZ";
    SbSettings settings;
    const std::uint32_t before = SbCardGetStatus().bytesPlayed;
    try {
        PlaySoundLump(entry, wad, settings);
    } catch (const FuzzProgramEnd&) {
        std::fclose(wad);
        return 0;
    }
    std::fclose(wad);
    SbTakeMessages(); // what the driver would show in the editor's message box

    FUZZ_CHECK(SbState().present);
    const std::span<const std::uint8_t> lump(data, size);
    const std::size_t samples =
        size < 8 ? 0
                 : std::min<std::size_t>(static_cast<std::uint32_t>(ReadLe32(lump, 4)), size - 8);
    FUZZ_CHECK(SbCardGetStatus().bytesPlayed - before == samples);
    FUZZ_CHECK(!SbCardGetStatus().playing);
    FUZZ_CHECK(SbState().open == 0);
    return 0;
}
