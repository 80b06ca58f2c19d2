#pragma once

#include "platform/pc/layer.h"

// The two cascaded 8259 interrupt controllers of the PC/AT: lines 0..7 on
// the master (vectors 8..15), lines 8..15 on the slave (vectors 0x70..0x77)
// through master line 2. Edge-triggered, fully nested priority.

#include <cstdint>

bool PicOwnsPort(uint16_t port); // 0x20, 0x21, 0xA0, 0xA1
uint8_t PicPortRead(uint16_t port);
void PicPortWrite(uint16_t port, uint8_t value);

// A device's request on interrupt line 0..15 (a rising edge).
void PicRaise(int line);
// Hands the highest-priority request that is unmasked and not blocked by one
// in service to the processor, while the processor takes interrupts.
void PicService();

// Power-on state as the BIOS leaves it: master lines 0, 1, 2 (cascade) and 6
// enabled, every slave line masked, nothing requested or in service.
void PicReset();
