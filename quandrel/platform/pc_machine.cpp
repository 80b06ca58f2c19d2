#include "platform/pc_machine.h"

#include "platform/conv_memory.h"
#include "platform/cpu_interrupts.h"
#include "platform/dma_controller.h"
#include "platform/pic_controller.h"
#include "platform/sb_card.h"

namespace {
bool polling = false;
}

void PcPoll() {
    if (polling) {
        return; // an interrupt handler's own port accesses while the card reports
    }
    polling = true;
    SbCardPoll();
    polling = false;
}

void PcReset() {
    SbCardReset();
    PicReset();
    DmaReset();
    CpuReset();
    ConvReset();
}
