#pragma once

#include "platform/pc/layer.h"

// The PC's I/O port space: IN and OUT reach the emulated devices (DMA
// controller and page registers, interrupt controllers, the sound card).
// Ports nobody answers read 0xFF.

#include <cstdint>
#include <vector>

uint8_t IoRead(uint16_t port);
void IoWrite(uint16_t port, uint8_t value);

struct IoAccess {
    uint16_t port;
    uint8_t value;
};

// Records every port write from now on (for tests of port sequences).
void IoTraceStart();
// Stops recording and returns the writes in order.
std::vector<IoAccess> IoTraceStop();
