/*
 * Routes each port read and write to the first device in IoDevices that claims the port, after
 * PcPoll has let the sound card advance. Reads that no device claims give 0xFF, and writes that no
 * device claims are dropped. While tracing is on, every write is recorded before it reaches a
 * device, including writes that reach none.
 */
#include "platform/pc/io_ports.h"

#include "platform/pc/dma_controller.h"
#include "platform/pc/pc_machine.h"
#include "platform/pc/pic_controller.h"
#include "platform/pc/sb_card.h"

namespace {

struct IoTrace {
    bool on = false;
    std::vector<IoAccess> writes;
};

IoTrace& Trace() {
    static IoTrace trace;
    return trace;
}

struct IoDevice {
    bool (*owns)(uint16_t port);
    uint8_t (*read)(uint16_t port);
    void (*write)(uint16_t port, uint8_t value);
};

// The devices on the bus, asked in this order.
constexpr IoDevice IoDevices[] = {
    {&DmaOwnsPort, &DmaPortRead, &DmaPortWrite},
    {&PicOwnsPort, &PicPortRead, &PicPortWrite},
    {&SbCardOwnsPort, &SbCardPortRead, &SbCardPortWrite},
};

const IoDevice* DeviceAt(uint16_t port) {
    for (const IoDevice& device : IoDevices) {
        if (device.owns(port)) {
            return &device;
        }
    }
    return nullptr;
}

} // namespace

uint8_t IoRead(uint16_t port) {
    PcPoll();
    const IoDevice* device = DeviceAt(port);
    return device ? device->read(port) : 0xFF;
}

void IoWrite(uint16_t port, uint8_t value) {
    PcPoll();
    if (Trace().on) {
        Trace().writes.push_back({port, value});
    }
    if (const IoDevice* device = DeviceAt(port)) {
        device->write(port, value);
    }
}

void IoTraceStart() {
    Trace().writes.clear();
    Trace().on = true;
}

std::vector<IoAccess> IoTraceStop() {
    Trace().on = false;
    // After the move the vector is valid but unspecified; IoTraceStart clears it before the next
    // recording.
    return std::move(Trace().writes);
}
