#pragma once

#include "platform/pc/layer.h"

// The PC's first 8237 DMA controller (8-bit channels 0..3) with its page
// registers. Programs it through ports; devices move bytes through it.

#include <cstddef>
#include <cstdint>
#include <span>

// True for the controller's ports (0x00..0x0F) and its page registers.
bool DmaOwnsPort(uint16_t port);
uint8_t DmaPortRead(uint16_t port);
void DmaPortWrite(uint16_t port, uint8_t value);

// Device side: reads up to dst.size() bytes from memory through the channel,
// as a device doing memory-to-device transfers. Stops at the channel's
// terminal count; moves nothing while the channel is masked or programmed for
// another direction. The address wraps inside its 64 KiB page, as the
// controller's 16-bit address register does. Returns the bytes moved.
size_t DmaDeviceRead(int channel, std::span<uint8_t> dst);

// Power-on state: all channels masked, registers zero.
void DmaReset();
