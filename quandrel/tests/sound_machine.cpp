#include "sound_machine.h"

#include "platform/frontends/headless.h"
#include "platform/pc/audio_out.h"
#include "platform/pc/pc_machine.h"
#include "startup/run_editor.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

void PowerOn() {
    HeadlessStart("");
    ASSERT_TRUE(ResetRun());
    PcReset();
}

} // namespace

void SoundMachine::SetUp() {
    audioFile = audioDir.Path() / "audio.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", audioFile.c_str(), 1);
    UseDiskDelay(1); // fast, yet the silence between sounds stays small
    unsetenv("BLASTER");
    PowerOn();
}

void SoundMachine::TearDown() {
    AudioOutUseLibrary(AudioOutSdlLibrary);
    PowerOn();
}

void SoundMachine::UseAudioDriver(const char* driver) {
    setenv("SDL_AUDIODRIVER", driver, 1);
    PowerOn();
}

void SoundMachine::UseAudioLibrary(const char* soname) {
    AudioOutUseLibrary(soname);
    PowerOn();
}

void SoundMachine::UseDiskDelay(int milliseconds) {
    if (milliseconds < 0) {
        unsetenv("SDL_DISKAUDIODELAY");
    } else {
        setenv("SDL_DISKAUDIODELAY", std::to_string(milliseconds).c_str(), 1);
    }
}

std::vector<uint8_t> SoundMachine::AudioFileBytes() {
    // The driver ends every sound with the speaker off, and the card then
    // closes the output once it has played its last samples: SDL has written
    // and closed the file before the close returns, so it holds all it will.
    EXPECT_FALSE(AudioOutIsOpen()) << "the output stays open after the sound";
    AudioOutClose(); // the next open reads the environment again
    std::ifstream in(audioFile, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> WritesTo(const std::vector<IoAccess>& trace, uint16_t port) {
    std::vector<uint8_t> values;
    for (const IoAccess& access : trace) {
        if (access.port == port) {
            values.push_back(access.value);
        }
    }
    return values;
}

bool ContainsRun(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}
