#pragma once

#include "platform/pc/layer.h"

// The computer's audio output as the emulated sound card uses it: 8-bit
// unsigned mono samples queued to SDL2 audio at a given rate. SDL2 is loaded
// when the first output is opened; without it there is no output. Whatever SDL
// or its back ends write to standard error while opening or closing the
// output is kept off the terminal.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

// Opens the output at `rate` samples per second, or keeps it when it is open
// at that rate already (an open output at another rate is reopened).
// False when no audio output can be opened.
bool AudioOutOpen(int rate);
bool AudioOutIsOpen();
// The rate the output was last opened at, open still or closed after its
// sound (0 before the first).
int AudioOutRate();

void AudioOutQueue(std::span<const uint8_t> samples);
// When samples were last handed to the device (latency measurements).
std::chrono::steady_clock::time_point AudioOutLastQueued();
// Queued bytes the device has not taken yet.
uint32_t AudioOutPending();
// Pending bytes at or below which the next block must be queued to play on
// without a gap (one buffer of the device).
uint32_t AudioOutLowWater();
// Drops everything queued: the sound stops at once.
void AudioOutClear();

// Lets the device play what is queued, then closes it: an output left open
// between sounds would go on playing silence (SDL's file driver would keep
// writing it) for as long as the program runs. Waits at most as long as the
// queued samples take, and a second more. The null output drops what it holds.
void AudioOutFinish();

// Closes the output and SDL's audio subsystem, so the next open reads the
// environment (SDL_AUDIODRIVER, SDL_DISKAUDIOFILE) again.
void AudioOutClose();

// Plays into nothing from the next open on (true), without SDL: the samples
// queued stay pending until they are cleared, so a program that lets the
// emulated time pass on its own (a fuzz target) decides when they have been
// played. False goes back to SDL.
void AudioOutUseNull(bool null);

// The shared library the next open loads SDL from, by its file name as the
// dynamic loader looks it up. Closes the output; tests name a library that
// does not exist to take the audio output away.
inline constexpr char AudioOutSdlLibrary[] = "libSDL2-2.0.so.0";
void AudioOutUseLibrary(const std::string& soname);
