/*
 * Emulates four 8-bit DMA channels. Ports program each channel's address, count, page, mode and
 * mask, and DmaDeviceRead walks a channel through conventional memory one byte at a time. Writes
 * to the 16-bit address and count registers load both the base and the current value, low byte
 * then high. The half is chosen by a single flip-flop that all channels and reads share. Terminal
 * count sets a status bit that reading the status port clears, and then either reloads the channel
 * (auto-init) or masks it.
 */
#include "platform/pc/dma_controller.h"

#include "platform/pc/conv_memory.h"

#include <array>

namespace {

constexpr int DmaChannels = 4;
constexpr uint8_t ModeTransferMask = 0x0C;
constexpr uint8_t ModeRead = 0x08; // memory to device
constexpr uint8_t ModeAutoInit = 0x10;
constexpr uint8_t ModeDecrement = 0x20;

// The base fields hold what the program wrote and what auto-init reloads; address and count are
// the live registers that transfers advance.
struct DmaChannel {
    uint16_t baseAddress = 0;
    uint16_t baseCount = 0;
    uint16_t address = 0;
    uint16_t count = 0;
    uint8_t page = 0;
    uint8_t mode = 0;
    bool masked = true;
    bool terminalCount = false;
};

struct DmaState {
    std::array<DmaChannel, DmaChannels> channels{};
    bool highByte = false; // the byte-pointer flip-flop
};

DmaState dma;

// Page register ports by channel, as the PC/AT wires them.
constexpr std::array<uint16_t, DmaChannels> DmaPagePorts = {0x87, 0x83, 0x81, 0x82};

// Returns the channel whose page register is at `port`, or -1. By this table's order, 0x87 is
// channel 0 and 0x83 is channel 1.
int PageChannel(uint16_t port) {
    for (int c = 0; c < DmaChannels; ++c) {
        if (DmaPagePorts[static_cast<size_t>(c)] == port) {
            return c;
        }
    }
    return -1;
}

// Writes one byte of a 16-bit register, low byte first, through the flip-flop.
void WriteHalf(uint16_t& reg, uint8_t value) {
    reg = dma.highByte ? static_cast<uint16_t>((reg & 0x00FF) | (value << 8))
                       : static_cast<uint16_t>((reg & 0xFF00) | value);
}

uint8_t ReadHalf(uint16_t reg) {
    const uint8_t value = dma.highByte ? static_cast<uint8_t>(reg >> 8) : static_cast<uint8_t>(reg);
    dma.highByte = !dma.highByte;
    return value;
}

} // namespace

bool DmaOwnsPort(uint16_t port) {
    return port <= 0x0F || PageChannel(port) >= 0;
}

uint8_t DmaPortRead(uint16_t port) {
    if (const int c = PageChannel(port); c >= 0) {
        return dma.channels[static_cast<size_t>(c)].page;
    }
    // Ports 0, 2, 4 and 6 read the current address of channel port / 2, and odd ports read its
    // remaining count. Each read toggles the flip-flop.
    if (port < 8) {
        const DmaChannel& ch = dma.channels[port / 2];
        return ReadHalf((port & 1) ? ch.count : ch.address);
    }
    if (port == 0x08) { // status: terminal-count bits, cleared by reading
        uint8_t status = 0;
        for (int c = 0; c < DmaChannels; ++c) {
            DmaChannel& ch = dma.channels[static_cast<size_t>(c)];
            if (ch.terminalCount) {
                status = static_cast<uint8_t>(status | (1 << c));
                ch.terminalCount = false;
            }
        }
        return status;
    }
    return 0xFF;
}

void DmaPortWrite(uint16_t port, uint8_t value) {
    if (const int c = PageChannel(port); c >= 0) {
        dma.channels[static_cast<size_t>(c)].page = value;
        return;
    }
    if (port < 8) {
        DmaChannel& ch = dma.channels[port / 2];
        if (port & 1) {
            WriteHalf(ch.baseCount, value);
            ch.count = ch.baseCount;
        } else {
            WriteHalf(ch.baseAddress, value);
            ch.address = ch.baseAddress;
        }
        // The toggle happens here and not in WriteHalf, so the next byte goes to the other half of
        // whichever register is written next.
        dma.highByte = !dma.highByte;
        return;
    }
    switch (port) {
    case 0x0A: // single mask bit
        dma.channels[value & 3].masked = (value & 4) != 0;
        break;
    case 0x0B: // mode
        dma.channels[value & 3].mode = value;
        break;
    case 0x0C: // clear the byte-pointer flip-flop
        dma.highByte = false;
        break;
    case 0x0D: // master clear
        DmaReset();
        break;
    case 0x0E: // clear all mask bits
        for (DmaChannel& ch : dma.channels) {
            ch.masked = false;
        }
        break;
    case 0x0F: // write all mask bits
        for (int c = 0; c < DmaChannels; ++c) {
            dma.channels[static_cast<size_t>(c)].masked = (value >> c) & 1;
        }
        break;
    default:
        break;
    }
}

size_t DmaDeviceRead(int channel, std::span<uint8_t> dst) {
    if (channel < 0 || channel >= DmaChannels) {
        return 0;
    }
    DmaChannel& ch = dma.channels[static_cast<size_t>(channel)];
    if (ch.masked || (ch.mode & ModeTransferMask) != ModeRead) {
        return 0;
    }
    size_t moved = 0;
    while (moved < dst.size() && !ch.masked) {
        // The page supplies address bits 16..23: page 0x02 with address 0x1234 gives physical
        // 0x21234. The 16-bit address wraps without carrying into the page.
        const uint32_t physical = (uint32_t{ch.page} << 16) | ch.address;
        const std::span<uint8_t> byte = ConvBytes(physical, 1);
        dst[moved++] = byte.empty() ? 0xFF : byte[0]; // nothing answers above 1 MiB
        ch.address =
            static_cast<uint16_t>((ch.mode & ModeDecrement) ? ch.address - 1 : ch.address + 1);
        // The decrement comes after the test. A count of 3 moves four bytes, and the fourth, taken
        // at count 0, reaches terminal count. The count then wraps to 0xFFFF unless auto-init
        // reloads it.
        if (ch.count-- == 0) { // the count runs from n - 1 down through 0
            ch.terminalCount = true;
            if (ch.mode & ModeAutoInit) {
                ch.address = ch.baseAddress;
                ch.count = ch.baseCount;
            } else {
                ch.masked = true;
            }
        }
    }
    return moved;
}

void DmaReset() {
    dma = DmaState{};
}
