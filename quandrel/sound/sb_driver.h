#pragma once
// The Sound Blaster driver: detection from the settings and the "BLASTER"
// variable, DSP reset and commands, two DMA buffers in conventional memory,
// the interrupt handler and the interrupt controller, playback, waiting and
// shut-down. It talks to the card through I/O ports only.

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

// True once detection found the card.
bool SbPresent();
// Where SbWaitDone looks for a waiting key (the keyboard unless a test says).
void SbSetKeyCheck(bool (*keyWaiting)());
// What the driver has said since it was last asked, one line each ("Sound
// Blaster Not found!  Driver not installed.", "Invalid DMA channel: 5", a DSP
// command that timed out); the editor shows it in its message box, never over
// the screen. Running out of memory for the DMA buffers still ends the program.
std::string SbTakeMessages();
// Driver state back to program start (the emulated machine is not touched).
void SbReset();
