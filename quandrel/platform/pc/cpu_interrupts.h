#pragma once

#include "platform/pc/layer.h"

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

// The interrupt controller as the processor sees it: what an STI asks for a
// request held while interrupts were off, and the ports that the default
// handler writes its end of interrupt to. The controller connects itself when
// it is first used (before that nothing can be pending).
struct CpuInterruptController {
    void (*service)() = nullptr;
    void (*portWrite)(uint16_t port, uint8_t value) = nullptr;
};
void CpuConnectInterruptController(const CpuInterruptController& controller);

// Power-on state: default vectors, interrupts enabled (the controller stays
// connected).
void CpuReset();
