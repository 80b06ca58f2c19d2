#include "preview/sound_play.h"

#include "platform/dos/dos.h"
#include "screen/item_names.h"
#include "tables/le_bytes.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace {

int soundReady = 0;

// Sound lump: format word, sample rate word, sample count (32-bit), then the
// samples, unsigned 8-bit mono.
constexpr size_t SoundHeaderBytes = 8;
constexpr uint32_t SlowestRate = 3906;
constexpr uint32_t FastestRate = 47619;
constexpr uint16_t StartRate = 11025;

} // namespace

int PlaySoundLump(const WadEntry& entry, std::FILE* wad, SbSettings& settings) {
    if (soundReady == 0) {
        if (SbInit(settings)) {
            uint16_t rate = StartRate;
            SbSetRate(rate);
        }
        soundReady = 1;
    } else {
        SbReopen();
    }
    if (!SbPresent()) {
        return 0;
    }
    const std::optional<std::vector<uint8_t>> header = ReadLumpBytes(wad, entry, SoundHeaderBytes);
    if (!header || header->size() < SoundHeaderBytes) {
        SbClose();
        return header ? 0 : -1;
    }
    // Each sound plays at the rate it was recorded at, as near as the DSP
    // gets to it.
    const uint32_t lumpRate = static_cast<uint32_t>((*header)[2] | (*header)[3] << 8);
    uint16_t rate = static_cast<uint16_t>(std::clamp(lumpRate, SlowestRate, FastestRate));
    SbSetRate(rate);
    // A count beyond the lump (or the file) plays what is there.
    const uint32_t count = static_cast<uint32_t>(ReadLe32(*header, 4));
    const std::optional<std::vector<uint8_t>> lump =
        ReadLumpBytes(wad, entry, SoundHeaderBytes + size_t{count});
    if (!lump) {
        SbClose();
        return -1;
    }
    PlaySample(std::span<const uint8_t>(*lump).subspan(std::min(SoundHeaderBytes, lump->size())));
    SbClose();
    return 0;
}

int PlaySoundNamed(std::string_view name, const std::string& wadPath, SbSettings& settings,
                   std::string& message) {
    message.clear();
    if (name == NameNone) {
        return -1;
    }
    if (name == NameError) {
        message = "Not a valid sound number!";
        return -1;
    }
    // An empty name (a text offset at the end of the block) would make the
    // bare prefix "DS", which matches the first sound of the WAD.
    if (name.empty()) {
        message = "Could not find sound in the DOOM.WAD file!";
        return -1;
    }
    errno = 0;
    const FileHandle wad = DosOpen(wadPath, "rb");
    if (!wad) {
        message = WadOpenFailure(wadPath);
        return -1;
    }
    std::string lumpName = "DS";
    for (const char c : name) {
        lumpName += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    WadEntry entry;
    if (!LookupLump(lumpName, wad.get(), entry)) {
        message = "Could not find sound in the DOOM.WAD file!";
        return -1;
    }
    PlaySoundLump(entry, wad.get(), settings);
    // What the driver said (no card, a bad DMA channel, a DSP that did not
    // answer) is this request's message; its first line tells the cause.
    const std::string said = SbTakeMessages();
    message = said.substr(0, said.find('\n'));
    return 0;
}

void SoundPlayReset() {
    soundReady = 0;
}
