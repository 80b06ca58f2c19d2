#include "platform/pc/pic_controller.h"

#include "platform/pc/cpu_interrupts.h"

#include <array>

namespace {

struct Pic {
    uint8_t mask = 0xFF;
    uint8_t requested = 0;
    uint8_t inService = 0;
    bool readInService = false; // OCW3 selects what the command port reads
    uint8_t vectorBase = 0;
};

struct PicPair {
    Pic master{0xB8, 0, 0, false, 0x08};
    Pic slave{0xFF, 0, 0, false, 0x70};
};

PicPair pics;

constexpr int CascadeLine = 2;

Pic& PicAt(uint16_t port) {
    return (port & 0x80) ? pics.slave : pics.master;
}

// The line the controller would signal, given its own requests: -1 when none
// is unmasked or a line of equal or higher priority is in service.
int PendingLine(const Pic& pic, uint8_t requests) {
    const uint8_t open = static_cast<uint8_t>(requests & ~pic.mask);
    for (int line = 0; line < 8; ++line) {
        if (pic.inService & (1 << line)) {
            return -1;
        }
        if (open & (1 << line)) {
            return line;
        }
    }
    return -1;
}

// Non-specific end of interrupt: the highest-priority line in service ends.
void EndOfInterrupt(Pic& pic) {
    for (int line = 0; line < 8; ++line) {
        if (pic.inService & (1 << line)) {
            pic.inService = static_cast<uint8_t>(pic.inService & ~(1 << line));
            return;
        }
    }
}

} // namespace

bool PicOwnsPort(uint16_t port) {
    return port == 0x20 || port == 0x21 || port == 0xA0 || port == 0xA1;
}

uint8_t PicPortRead(uint16_t port) {
    const Pic& pic = PicAt(port);
    if (port & 1) {
        return pic.mask;
    }
    return pic.readInService ? pic.inService : pic.requested;
}

void PicPortWrite(uint16_t port, uint8_t value) {
    Pic& pic = PicAt(port);
    if (port & 1) {
        pic.mask = value;
    } else if (value == 0x20) {
        EndOfInterrupt(pic);
    } else if ((value & 0x18) == 0x08 && (value & 2)) { // OCW3 with a register choice
        pic.readInService = (value & 1) != 0;
    }
    PicService();
}

void PicRaise(int line) {
    if (line < 0 || line > 15) {
        return;
    }
    Pic& pic = line < 8 ? pics.master : pics.slave;
    pic.requested = static_cast<uint8_t>(pic.requested | (1 << (line & 7)));
    PicService();
}

void PicService() {
    CpuConnectInterruptController({&PicService, &PicPortWrite});
    // While a handler runs the processor holds interrupts off, so its own
    // acknowledgements, which come back here, deliver nothing nested.
    while (CpuInterruptsEnabled()) {
        const int slaveLine = PendingLine(pics.slave, pics.slave.requested);
        const uint8_t cascade = slaveLine >= 0 ? (1 << CascadeLine) : 0;
        const int line = PendingLine(pics.master, pics.master.requested | cascade);
        if (line < 0) {
            break;
        }
        uint8_t vector = 0;
        pics.master.inService = static_cast<uint8_t>(pics.master.inService | (1 << line));
        if (line == CascadeLine && slaveLine >= 0) {
            pics.slave.requested = static_cast<uint8_t>(pics.slave.requested & ~(1 << slaveLine));
            pics.slave.inService = static_cast<uint8_t>(pics.slave.inService | (1 << slaveLine));
            vector = static_cast<uint8_t>(pics.slave.vectorBase + slaveLine);
        } else {
            pics.master.requested = static_cast<uint8_t>(pics.master.requested & ~(1 << line));
            vector = static_cast<uint8_t>(pics.master.vectorBase + line);
        }
        CpuInterrupt(vector);
    }
}

void PicReset() {
    pics = PicPair{};
}
