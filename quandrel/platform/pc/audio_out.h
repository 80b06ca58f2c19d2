#pragma once

#include "platform/pc/layer.h"

// The computer's audio output as the emulated sound card uses it: 8-bit
// unsigned mono samples queued to SDL2 audio at a given rate. Whatever SDL
// or its back ends write to standard error while opening or closing the
// output is kept off the terminal.

#include <chrono>
#include <cstdint>
#include <span>

// Opens the output at `rate` samples per second, or keeps it when it is open
// at that rate already (an open output at another rate is reopened).
// False when no audio output can be opened.
bool AudioOutOpen(int rate);
bool AudioOutIsOpen();
int AudioOutRate(); // 0 while closed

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

// Closes the output and SDL's audio subsystem, so the next open reads the
// environment (SDL_AUDIODRIVER, SDL_DISKAUDIOFILE) again.
void AudioOutClose();

// Plays into nothing from the next open on (true), without SDL: the samples
// queued stay pending until they are cleared, so a program that lets the
// emulated time pass on its own (a fuzz target) decides when they have been
// played. False goes back to SDL.
void AudioOutUseNull(bool null);
