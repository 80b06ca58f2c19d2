#pragma once

#include "platform/pc/layer.h"

// The emulated PC under the sound driver as a whole.

// Lets time pass for the devices: a sound block that has been played ends
// and raises its interrupt. Called on every port access and while halted.
void PcPoll();

// Waits a moment for a hardware event (the processor's HLT): the devices
// advance and any interrupt that becomes due is taken before this returns.
void PcHalt();

// What a halt waits for before the devices advance: by default one timer
// tick of real time. A program that lets the emulated time pass faster (a
// fuzz target, which has no listener) puts its own wait here; nullptr brings
// the tick back.
void PcSetHaltWait(void (*wait)());

// Power-on state of memory, DMA, interrupt controllers, vectors and sound
// card (whose audio output is closed). The halt's wait stays.
void PcReset();
