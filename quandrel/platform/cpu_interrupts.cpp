#include "platform/cpu_interrupts.h"

#include "platform/io_ports.h"
#include "platform/pc_machine.h"
#include "platform/pic_controller.h"

#include <array>
#include <chrono>
#include <thread>

namespace {

// What the BIOS leaves on hardware vectors nobody claimed: a bare
// acknowledgement, so a stray request cannot block its controller.
void DefaultHandler() {
    IoWrite(0x20, 0x20);
    IoWrite(0xA0, 0x20);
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

// A halted processor wakes at the next timer tick at the latest; a short
// tick keeps keyboard polling loops responsive.
constexpr auto HaltTick = std::chrono::milliseconds(1);

void WaitOneTick() {
    std::this_thread::sleep_for(HaltTick);
}

void (*haltWait)() = &WaitOneTick;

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
    PicService();
}

bool CpuInterruptsEnabled() {
    return cpu.interruptsEnabled;
}

void CpuInterrupt(uint8_t vector) {
    const bool wasEnabled = cpu.interruptsEnabled;
    cpu.interruptsEnabled = false;
    if (InterruptHandler handler = cpu.vectors[vector]) {
        handler();
    }
    cpu.interruptsEnabled = wasEnabled; // IRET restores the flags
}

void CpuHalt() {
    haltWait();
    PcPoll();
}

void CpuSetHaltWait(void (*wait)()) {
    haltWait = wait != nullptr ? wait : &WaitOneTick;
}

void CpuReset() {
    cpu = MakePowerOnState();
}
