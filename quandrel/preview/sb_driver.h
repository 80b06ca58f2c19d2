#pragma once
// The Sound Blaster driver: detection from the settings and the "BLASTER"
// variable, DSP reset and commands, two DMA buffers in conventional memory,
// the interrupt handler and the interrupt controller, playback, waiting and
// shut-down. It talks to the card through I/O ports only.

#include "platform/conv_memory.h"
#include "platform/cpu_interrupts.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

// The sound card fields of the editor settings; detection fills in what the
// "BLASTER" variable or the defaults give.
struct SbSettings {
    uint16_t sbAddress = 0x220;
    int16_t sbIrq = 7;
    int16_t sbDma = -1; // not set
};

constexpr uint16_t SbBufferSize = 65535;
constexpr uint32_t SbBufferBlock = 3 * uint32_t{SbBufferSize};

struct SbDriver {
    uint16_t basePort = 0;
    uint16_t irq = 0;
    uint16_t dmaChannel = 0;
    uint16_t dmaPagePort = 0;
    uint8_t present = 0;
    uint8_t open = 0;
    uint8_t speakerOn = 0;
    uint16_t status = 0;       // 2 from a DSP reset until the DSP answers
    uint16_t playbackDone = 1; // set by the interrupt handler
    uint16_t rate = 0;
    uint8_t highSpeed = 0;
    uint8_t outputCommand = 0x14;
    uint8_t highSpeedAllowed = 0;
    FarAddress block{}; // the allocation both buffers live in
    std::array<FarAddress, 2> buffer{};
    std::array<uint32_t, 2> bufferPhysical{};
    std::array<uint16_t, 2> bufferFill{};
    std::array<uint8_t, 2> bufferReady{};
    uint8_t playIndex = 0;
    uint8_t fillIndex = 0;
    InterruptHandler savedVector = nullptr;
};

// Result codes of the driver's calls.
constexpr int SbOk = 0;
constexpr int SbDspFailed = 2;
constexpr int SbRateImpossible = 3;
constexpr int SbNotOpen = 4;

// Detects the card (1) or not (0); fills in the settings.
int SbDetect(SbSettings& settings);
// Detection and set-up: buffers, rate, interrupt handler, exit handler. 1 or 0.
int SbInit(SbSettings& settings);
// Opens the driver again for a later sound after SbClose: empty buffers, no
// block outstanding. Needs SbInit to have found the card. 1 or 0.
int SbReopen();
// Sets the nearest rate the DSP can play; `rate` becomes that rate.
int SbSetRate(uint16_t& rate);
int SbSpeaker(int on);
// Queues samples; a full buffer starts playing. Returns the driver status.
int PlaySample(std::span<const uint8_t> samples);
int SbFlush();
int SbClose();
// Waits until the block playing ends or a key is waiting (the key stays
// for the editor and stops the sound).
void SbWaitDone();
void SbShutdown();
void SbInterrupt();
int DspWrite(uint8_t value);
void PortOut(uint16_t port, uint8_t value);
void IoDelay();

// The driver's state, read-only, for tests.
const SbDriver& SbState();
// Where SbWaitDone looks for a waiting key (the keyboard unless a test says).
void SbSetKeyCheck(bool (*keyWaiting)());
// What the driver has said since it was last asked, one line each ("Sound
// Blaster Not found!  Driver not installed.", "Invalid DMA channel: 5", a DSP
// command that timed out); the editor shows it in its message box, never over
// the screen. Running out of memory for the DMA buffers still ends the program.
std::string SbTakeMessages();
// Driver state back to program start (the emulated machine is not touched).
void SbReset();
