// Sounds from a WAD through the driver, the emulated card and SDL's
// file-writing audio driver.

#include "sound_machine.h"
#include "test_files.h"
#include "wad_builder.h"

#include "platform/frontends/headless.h"
#include "platform/pc/audio_out.h"
#include "platform/pc/sb_card.h"
#include "preview/sound_play.h"

namespace {

// Plays named sounds from a WAD written into each test's scratch directory, with
// default-constructed settings.
class SoundPlay : public SoundMachine {
  protected:
    void SetUp() override {
        SoundMachine::SetUp();
        wadPath = scratch / "sounds.wad";
    }
    // Plays a sound of the test's WAD; the message must be empty.
    void Play(const char* name, const std::string& expectMessage = "") {
        std::string message;
        // PlaySoundNamed gives 0 for a sound it played and -1 for a refusal.
        EXPECT_EQ(PlaySoundNamed(name, wadPath, settings, message), 0);
        EXPECT_EQ(message, expectMessage);
    }
    TempDir scratch; // tests run side by side: each writes its own WAD
    std::filesystem::path wadPath;
    SbSettings settings;
};

std::vector<uint8_t> Tone(size_t n, int seed) {
    std::vector<uint8_t> samples(n);
    for (size_t i = 0; i < n; ++i) {
        // Samples stay between 78 and 177 around the midpoint 128, and the seed changes the step
        // so each lump's tone differs: seed 0 at i = 40 gives 128 + 20 - 50 = 98.
        samples[i] = static_cast<uint8_t>(128 + ((i * (3 + seed)) % 100) - 50);
    }
    return samples;
}

std::vector<uint8_t> LumpSamples(const std::filesystem::path& wad, const char* name) {
    const std::vector<uint8_t> bytes = ReadFileBytes(wad.string());
    // A little-endian 32-bit value at a byte offset of the file.
    const auto le32 = [&](size_t at) {
        return static_cast<size_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                   bytes[at + 3] << 24);
    };
    // The WAD header holds the lump count at byte 4 and the directory offset at byte 8. Each
    // 16-byte directory entry has the lump offset first and the eight-byte name at 8, matched here
    // by prefix. The sample count sits at lump offset 4, with the samples from offset 8; a name
    // not found gives an empty vector.
    const size_t count = le32(4);
    const size_t directory = le32(8);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = directory + 16 * i;
        if (std::string(reinterpret_cast<const char*>(&bytes[at + 8]), 8).starts_with(name)) {
            const size_t offset = le32(at);
            const size_t samples = le32(offset + 4);
            return {bytes.begin() + static_cast<long>(offset + 8),
                    bytes.begin() + static_cast<long>(offset + 8 + samples)};
        }
    }
    return {};
}

TEST_F(SoundPlay, EachSoundPlaysAtItsOwnRate) {
    struct Case {
        const char* name;
        int lumpRate;
        int played;
    };
    // Each lump plays at a rate the DSP can reach: 16000 gives 15873 (1000000 / 63). Rates below
    // 3906, an unset 0 among them, play at 3906, and 60000 is held at 47619, where SbSetRate alone
    // refuses such rates.
    const Case cases[] = {
        {"eleven", 11025, 10989}, {"sixtn", 16000, 15873}, {"twenty", 22050, 21739},
        {"forty", 44100, 43478},  {"slow", 2000, 3906},    {"unset", 0, 3906},
        {"fast", 60000, 47619},
    };
    std::vector<WadLump> lumps;
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string lumpName = "DS" + std::string(cases[i].name);
        // Lumps are named in upper case with a DS prefix, while Play takes the lower-case name
        // without it.
        for (char& ch : lumpName) {
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        lumps.push_back({lumpName, SoundLump(cases[i].lumpRate, 400, Tone(400, int(i)))});
    }
    WriteFileBytes(wadPath, BuildWad(lumps));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        Play(cases[i].name);
        EXPECT_EQ(SbCardGetStatus().rate, cases[i].played);
        EXPECT_EQ(AudioOutRate(), cases[i].played);
        EXPECT_TRUE(ContainsRun(AudioFileBytes(), Tone(400, int(i))));
    }
    // Seven sounds of 400 samples each, 2800 bytes in all.
    EXPECT_EQ(SbCardGetStatus().bytesPlayed, 400u * std::size(cases));
}

TEST_F(SoundPlay, CountsBeyondTheLumpPlayWhatIsThere) {
    struct Case {
        const char* name;
        std::vector<uint8_t> lump;
        uint32_t played;
    };
    // A declared count beyond the samples present plays only what is there. A zero count plays
    // nothing, and so does a four-byte lump too short to hold a count.
    const Case cases[] = {
        {"over", SoundLump(11025, 5000, Tone(300, 1)), 300},
        {"huge", SoundLump(11025, 0xFFFFFFFF, Tone(200, 2)), 200},
        {"zero", SoundLump(11025, 0, Tone(50, 3)), 0},
        {"stub", {3, 0, 0x11, 0x2B}, 0},
        {"short", SoundLump(11025, 100, Tone(100, 4)), 100},
    };
    std::vector<WadLump> lumps;
    for (const Case& c : cases) {
        std::string name = c.name;
        for (char& ch : name) {
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        lumps.push_back({"DS" + name, c.lump});
    }
    WriteFileBytes(wadPath, BuildWad(lumps));
    uint32_t total = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Play(c.name);
        total += c.played;
        // The card's count runs on across sounds, so each check compares it with the running
        // total.
        EXPECT_EQ(SbCardGetStatus().bytesPlayed, total);
    }
}

TEST_F(SoundPlay, RefusalsNameWhatIsMissing) {
    WriteFileBytes(wadPath, BuildWad({{"DSPISTOL", SoundLump(11025, 10, Tone(10, 0))}}));
    struct Case {
        const char* name;
        std::filesystem::path wad;
        std::string message;
    };
    // A "none" name is refused with no message.
    const Case cases[] = {
        {"none", wadPath, ""},
        {"ERROR", wadPath, "Not a valid sound number!"},
        {"pistol", wadPath.string() + ".missing",
         "Cannot open " + wadPath.string() + ".missing: No such file or directory!"},
        {"pistol", "", "No Doom wad file was found!"}, // none at start-up
        {"shotgn", wadPath, "Could not find sound in the DOOM.WAD file!"},
        // An empty name (a text offset at the block's end) is no name, not "DS".
        {"", wadPath, "Could not find sound in the DOOM.WAD file!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string message;
        EXPECT_EQ(PlaySoundNamed(c.name, c.wad, settings, message), -1);
        EXPECT_EQ(message, c.message);
    }
    // No refusal gets as far as starting a block on the card.
    EXPECT_EQ(SbCardGetStatus().blocksStarted, 0u);
}

TEST_F(SoundPlay, WithoutAnAudioOutputTheDriverSaysSoOnceAndPlaysNothing) {
    UseAudioDriver("none");
    WriteFileBytes(wadPath, BuildWad({{"DSPISTOL", SoundLump(11025, 10, Tone(10, 0))}}));
    // The missing card is reported on the first sound only: the second plays nothing and says
    // nothing, and nothing reaches the headless screen.
    Play("pistol", "Sound Blaster Not found!  Driver not installed.");
    Play("pistol");
    EXPECT_EQ(HeadlessOutput(), "");
    EXPECT_EQ(SbCardGetStatus().blocksStarted, 0u);
}

TEST_F(SoundPlay, FreedoomSoundArrivesSampleForSampleInRealTime) {
    // In real time SDL takes samples at the device's pace, and every sample of the lump must
    // appear unbroken in the output.
    UseDiskDelay(-1);
    wadPath = FreedoomWad();
    Play("pistol");
    EXPECT_EQ(AudioOutRate(), 21739); // its 22050 as the DSP can play it
    const std::vector<uint8_t> samples = LumpSamples(wadPath, "DSPISTOL");
    ASSERT_GT(samples.size(), 10000u);
    EXPECT_TRUE(ContainsRun(AudioFileBytes(), samples));
}

TEST_F(SoundPlay, LongFreedoomSoundPlaysWhole) {
    wadPath = FreedoomWad();
    // Two full blocks of 65535 samples and a last one of 10890.
    Play("bossit"); // 141960 samples: three blocks
    const std::vector<uint8_t> samples = LumpSamples(wadPath, "DSBOSSIT");
    ASSERT_EQ(samples.size(), 141960u);
    EXPECT_EQ(SbCardGetStatus().bytesPlayed, samples.size());
    EXPECT_EQ(SbCardGetStatus().blocksStarted, 3u);
}

} // namespace
