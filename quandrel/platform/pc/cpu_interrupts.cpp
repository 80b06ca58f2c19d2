/*
 * Keeps the processor's 256-entry vector table and interrupt flag, and delivers each hardware
 * interrupt by calling its vector's handler with the flag cleared, then putting the flag back. The
 * interrupt controller registers its service and port-write callbacks here, so that an STI can
 * hand over requests that were held while interrupts were off.
 */
#include "platform/pc/cpu_interrupts.h"

#include <array>

namespace {

// Both pointers stay null until the controller connects; DefaultHandler and CpuEnableInterrupts
// then do nothing with it.
CpuInterruptController controller;

// What the BIOS leaves on hardware vectors nobody claimed: a bare
// acknowledgement, so a stray request cannot block its controller.
void DefaultHandler() {
    if (controller.portWrite != nullptr) {
        controller.portWrite(0x20, 0x20);
        controller.portWrite(0xA0, 0x20);
    }
}

struct CpuState {
    std::array<InterruptHandler, 256> vectors{};
    bool interruptsEnabled = true;
};

CpuState MakePowerOnState() {
    CpuState state;
    state.vectors.fill(&DefaultHandler);
    return state;
}

CpuState cpu = MakePowerOnState();

} // namespace

InterruptHandler IvtGet(uint8_t vector) {
    return cpu.vectors[vector];
}

void IvtSet(uint8_t vector, InterruptHandler handler) {
    cpu.vectors[vector] = handler;
}

void CpuDisableInterrupts() {
    cpu.interruptsEnabled = false;
}

void CpuEnableInterrupts() {
    cpu.interruptsEnabled = true;
    if (controller.service != nullptr) {
        controller.service();
    }
}

bool CpuInterruptsEnabled() {
    return cpu.interruptsEnabled;
}

void CpuInterrupt(uint8_t vector) {
    const bool wasEnabled = cpu.interruptsEnabled;
    cpu.interruptsEnabled = false;
    // A vector set to nullptr through IvtSet is skipped, not called.
    if (InterruptHandler handler = cpu.vectors[vector]) {
        handler();
    }
    cpu.interruptsEnabled = wasEnabled; // IRET restores the flags
}

void CpuConnectInterruptController(const CpuInterruptController& connected) {
    controller = connected;
}

void CpuReset() {
    cpu = MakePowerOnState();
}
