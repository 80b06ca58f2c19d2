#pragma once
// The emulated PC under the sound driver as a whole.

// Lets time pass for the devices: a sound block that has been played ends
// and raises its interrupt. Called on every port access and while halted.
void PcPoll();

// Power-on state of memory, DMA, interrupt controllers, vectors and sound
// card (whose audio output is closed).
void PcReset();
