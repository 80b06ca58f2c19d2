#pragma once
// The Sound Blaster driver's state: where its buffers live in conventional
// memory and which interrupt handler it replaced. Only the driver and its
// tests see it; the editor reaches the driver through sb_driver.h.

#include "platform/pc/conv_memory.h"
#include "platform/pc/cpu_interrupts.h"

#include <array>
#include <cstdint>

struct SbDriver {
    uint16_t basePort = 0;
    uint16_t irq = 0;
    uint16_t dmaChannel = 0;
    uint16_t dmaPagePort = 0;
    uint8_t present = 0;
    uint8_t open = 0;
    uint8_t speakerOn = 0;
    uint16_t status = 0;       // 2 from a DSP reset until the DSP answers
    uint16_t playbackDone = 1; // set by the interrupt handler
    uint16_t rate = 0;
    uint8_t highSpeed = 0;
    uint8_t outputCommand = 0x14;
    uint8_t highSpeedAllowed = 0;
    FarAddress block{}; // the allocation both buffers live in
    std::array<FarAddress, 2> buffer{};
    std::array<uint32_t, 2> bufferPhysical{};
    std::array<uint16_t, 2> bufferFill{};
    std::array<uint8_t, 2> bufferReady{};
    uint8_t playIndex = 0;
    uint8_t fillIndex = 0;
    InterruptHandler savedVector = nullptr;
};

// The driver's state, read-only, for tests.
const SbDriver& SbState();
