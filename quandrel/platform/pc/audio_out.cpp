#include "platform/pc/audio_out.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// The few functions of the audio library the output uses. The library is
// loaded by its name when the first sound is asked for, not linked: a run that
// plays nothing never loads it, nor the dozens of libraries it pulls in.
struct SdlAudio {
    decltype(&SDL_InitSubSystem) initSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) quitSubSystem = nullptr;
    decltype(&SDL_LogSetOutputFunction) logSetOutputFunction = nullptr;
    decltype(&SDL_OpenAudioDevice) openAudioDevice = nullptr;
    decltype(&SDL_CloseAudioDevice) closeAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) pauseAudioDevice = nullptr;
    decltype(&SDL_QueueAudio) queueAudio = nullptr;
    decltype(&SDL_GetQueuedAudioSize) getQueuedAudioSize = nullptr;
    decltype(&SDL_ClearQueuedAudio) clearQueuedAudio = nullptr;
};

enum class LibraryState { NotTried, Loaded, Missing };

struct AudioLibrary {
    std::string name = AudioOutSdlLibrary;
    LibraryState state = LibraryState::NotTried;
    SdlAudio sdl;
};

AudioLibrary library;

template <typename Function>
bool LookUp(void* handle, const char* symbol, Function& function) {
    function = reinterpret_cast<Function>(dlsym(handle, symbol));
    return function != nullptr;
}

// Loads the library once; a library that is missing, or lacks one of the
// functions, leaves the computer without audio output. It stays loaded to the
// end: its threads and exit handlers may still run.
bool LibraryLoaded() {
    if (library.state == LibraryState::NotTried) {
        library.state = LibraryState::Missing;
        void* handle = dlopen(library.name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            return false;
        }
        SdlAudio& sdl = library.sdl;
        if (LookUp(handle, "SDL_InitSubSystem", sdl.initSubSystem) &&
            LookUp(handle, "SDL_QuitSubSystem", sdl.quitSubSystem) &&
            LookUp(handle, "SDL_LogSetOutputFunction", sdl.logSetOutputFunction) &&
            LookUp(handle, "SDL_OpenAudioDevice", sdl.openAudioDevice) &&
            LookUp(handle, "SDL_CloseAudioDevice", sdl.closeAudioDevice) &&
            LookUp(handle, "SDL_PauseAudioDevice", sdl.pauseAudioDevice) &&
            LookUp(handle, "SDL_QueueAudio", sdl.queueAudio) &&
            LookUp(handle, "SDL_GetQueuedAudioSize", sdl.getQueuedAudioSize) &&
            LookUp(handle, "SDL_ClearQueuedAudio", sdl.clearQueuedAudio)) {
            library.state = LibraryState::Loaded;
        } else {
            library.sdl = SdlAudio{};
            dlclose(handle);
        }
    }
    return library.state == LibraryState::Loaded;
}

struct AudioOut {
    SDL_AudioDeviceID device = 0;
    int rate = 0;     // of the device open now
    int lastRate = 0; // of the device opened last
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
        library.sdl.closeAudioDevice(audio.device);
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
        audio.lastRate = rate;
        audio.deviceSamples = DeviceSamples;
        return true;
    }
    StderrMuted muted;
    if (!LibraryLoaded()) {
        return false;
    }
    const SdlAudio& sdl = library.sdl;
    if (!audio.subsystem) {
        sdl.logSetOutputFunction(&DiscardSdlLog, nullptr);
        if (sdl.initSubSystem(SDL_INIT_AUDIO) != 0) {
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
    audio.device = sdl.openAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio.device == 0) {
        return false;
    }
    audio.rate = rate;
    audio.lastRate = rate;
    audio.deviceSamples = have.samples;
    sdl.pauseAudioDevice(audio.device, 0);
    return true;
}

bool AudioOutIsOpen() {
    return audio.device != 0;
}

int AudioOutRate() {
    return audio.lastRate;
}

void AudioOutQueue(std::span<const uint8_t> samples) {
    if (audio.device == NullDevice) {
        audio.nullPending += static_cast<uint32_t>(samples.size());
    } else if (audio.device != 0 && !samples.empty()) {
        library.sdl.queueAudio(audio.device, samples.data(), static_cast<Uint32>(samples.size()));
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
    return audio.device != 0 ? library.sdl.getQueuedAudioSize(audio.device) : 0;
}

uint32_t AudioOutLowWater() {
    return audio.deviceSamples;
}

void AudioOutClear() {
    if (audio.device == NullDevice) {
        audio.nullPending = 0;
    } else if (audio.device != 0) {
        library.sdl.clearQueuedAudio(audio.device);
    }
}

void AudioOutFinish() {
    if (audio.device != 0 && audio.device != NullDevice) {
        // Once the device has taken the last samples, closing it still plays
        // them: SDL ends its device thread only after that buffer.
        const auto limit = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(1000 + 1000LL * AudioOutPending() /
                                                                static_cast<uint32_t>(audio.rate));
        while (AudioOutPending() > 0 && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    StderrMuted muted;
    CloseDevice();
}

void AudioOutClose() {
    StderrMuted muted;
    CloseDevice();
    if (audio.subsystem) {
        library.sdl.quitSubSystem(SDL_INIT_AUDIO);
        audio.subsystem = false;
    }
}

void AudioOutUseNull(bool null) {
    audio.null = null;
}

void AudioOutUseLibrary(const std::string& soname) {
    AudioOutClose();
    library.name = soname;
    library.state = LibraryState::NotTried;
    library.sdl = SdlAudio{};
}
