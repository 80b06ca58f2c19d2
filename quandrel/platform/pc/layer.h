#pragma once
// The emulated PC (I/O ports, DMA and interrupt controllers, conventional
// memory, the sound card and the audio output) is reached only by the sound
// driver, its tests and the drivers of the benchmarks. The build defines
// QUANDREL_PC_MACHINE only for the users of this library, so that an include
// from the editor side stops here.
#ifndef QUANDREL_PC_MACHINE
#error "only the sound driver reaches the emulated PC"
#endif
