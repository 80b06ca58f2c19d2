#include "platform/pc/audio_out.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

struct AudioOut {
    SDL_AudioDeviceID device = 0;
    int rate = 0;
    uint32_t deviceSamples = 0;
    bool subsystem = false;
    std::chrono::steady_clock::time_point lastQueued{};
    bool null = false;        // the output plays into nothing
    uint32_t nullPending = 0; // what the null output holds
};

AudioOut audio;

// The device number of the null output: never one of SDL's.
constexpr SDL_AudioDeviceID NullDevice = ~SDL_AudioDeviceID{0};

// Device buffer in samples: small, so a key stops the sound quickly and the
// first sample reaches the speakers soon after it is queued.
constexpr Uint16 DeviceSamples = 256;

// SDL's back ends (ALSA above all) print to standard error while probing,
// which would scribble over the editor's screen; route fd 2 to /dev/null for
// the duration of such a call.
class StderrMuted {
  public:
    StderrMuted() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) {
            dup2(null, STDERR_FILENO);
        }
        if (null >= 0) {
            close(null);
        }
    }
    ~StderrMuted() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    StderrMuted(const StderrMuted&) = delete;
    StderrMuted& operator=(const StderrMuted&) = delete;

  private:
    int saved_ = -1;
};

// SDL's own log goes to standard error as well; the card has nobody to tell.
void DiscardSdlLog(void*, int, SDL_LogPriority, const char*) {}

void CloseDevice() {
    if (audio.device == NullDevice) {
        audio.device = 0;
        audio.rate = 0;
        audio.nullPending = 0;
    } else if (audio.device != 0) {
        SDL_CloseAudioDevice(audio.device);
        audio.device = 0;
        audio.rate = 0;
    }
}

} // namespace

bool AudioOutOpen(int rate) {
    if (audio.device != 0 && audio.rate == rate) {
        return true;
    }
    if (audio.null) {
        CloseDevice();
        audio.device = NullDevice;
        audio.rate = rate;
        audio.deviceSamples = DeviceSamples;
        return true;
    }
    StderrMuted muted;
    if (!audio.subsystem) {
        SDL_LogSetOutputFunction(&DiscardSdlLog, nullptr);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            return false;
        }
        audio.subsystem = true;
        static const bool closeAtExit = std::atexit(&AudioOutClose) == 0;
        (void)closeAtExit; // the device thread must not outlive the program's data
    }
    CloseDevice();
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_U8;
    want.channels = 1;
    want.samples = DeviceSamples;
    SDL_AudioSpec have{};
    audio.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio.device == 0) {
        return false;
    }
    audio.rate = rate;
    audio.deviceSamples = have.samples;
    SDL_PauseAudioDevice(audio.device, 0);
    return true;
}

bool AudioOutIsOpen() {
    return audio.device != 0;
}

int AudioOutRate() {
    return audio.rate;
}

void AudioOutQueue(std::span<const uint8_t> samples) {
    if (audio.device == NullDevice) {
        audio.nullPending += static_cast<uint32_t>(samples.size());
    } else if (audio.device != 0 && !samples.empty()) {
        SDL_QueueAudio(audio.device, samples.data(), static_cast<Uint32>(samples.size()));
        audio.lastQueued = std::chrono::steady_clock::now();
    }
}

std::chrono::steady_clock::time_point AudioOutLastQueued() {
    return audio.lastQueued;
}

uint32_t AudioOutPending() {
    if (audio.device == NullDevice) {
        return audio.nullPending;
    }
    return audio.device != 0 ? SDL_GetQueuedAudioSize(audio.device) : 0;
}

uint32_t AudioOutLowWater() {
    return audio.deviceSamples;
}

void AudioOutClear() {
    if (audio.device == NullDevice) {
        audio.nullPending = 0;
    } else if (audio.device != 0) {
        SDL_ClearQueuedAudio(audio.device);
    }
}

void AudioOutClose() {
    StderrMuted muted;
    CloseDevice();
    if (audio.subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audio.subsystem = false;
    }
}

void AudioOutUseNull(bool null) {
    audio.null = null;
}
