#include "platform/pc/pc_machine.h"

#include "platform/pc/conv_memory.h"
#include "platform/pc/cpu_interrupts.h"
#include "platform/pc/dma_controller.h"
#include "platform/pc/pic_controller.h"
#include "platform/pc/sb_card.h"

#include <chrono>
#include <thread>

namespace {

bool polling = false;

// A halted processor wakes at the next timer tick at the latest; a short
// tick keeps keyboard polling loops responsive.
constexpr auto HaltTick = std::chrono::milliseconds(1);

void WaitOneTick() {
    std::this_thread::sleep_for(HaltTick);
}

void (*haltWait)() = &WaitOneTick;

} // namespace

void PcPoll() {
    if (polling) {
        return; // an interrupt handler's own port accesses while the card reports
    }
    polling = true;
    SbCardPoll();
    polling = false;
}

void PcHalt() {
    haltWait();
    PcPoll();
}

void PcSetHaltWait(void (*wait)()) {
    haltWait = wait != nullptr ? wait : &WaitOneTick;
}

void PcReset() {
    SbCardReset();
    PicReset();
    DmaReset();
    CpuReset();
    ConvReset();
}
