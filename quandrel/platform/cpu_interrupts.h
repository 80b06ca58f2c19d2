#pragma once
// The processor's side of hardware interrupts: the interrupt vector table,
// the interrupt flag, and halting until something happens.

#include <cstdint>

using InterruptHandler = void (*)();

// The handler a vector points at. At power-on every vector holds a default
// handler that only acknowledges the interrupt controllers.
InterruptHandler IvtGet(uint8_t vector);
void IvtSet(uint8_t vector, InterruptHandler handler);

void CpuDisableInterrupts(); // CLI
void CpuEnableInterrupts();  // STI: requests held meanwhile are taken now
bool CpuInterruptsEnabled();

// Runs the handler of `vector` as the processor takes a hardware interrupt:
// interrupts stay disabled until the handler returns.
void CpuInterrupt(uint8_t vector);

// Waits a moment for a hardware event (HLT): the devices advance and any
// interrupt that becomes due is taken before this returns.
void CpuHalt();

// What a halt waits for before the devices advance: by default one timer
// tick of real time. A program that lets the emulated time pass faster (a
// fuzz target, which has no listener) puts its own wait here; nullptr brings
// the tick back.
void CpuSetHaltWait(void (*wait)());

// Power-on state: default vectors, interrupts enabled (the halt's wait stays).
void CpuReset();
