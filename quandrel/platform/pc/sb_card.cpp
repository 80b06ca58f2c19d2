#include "platform/pc/sb_card.h"

#include "platform/pc/audio_out.h"
#include "platform/pc/blaster_env.h"
#include "platform/pc/dma_controller.h"
#include "platform/pc/pic_controller.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

// DSP ports relative to the base address.
constexpr uint16_t PortReset = 0x6;
constexpr uint16_t PortReadData = 0xA;
constexpr uint16_t PortWrite = 0xC;      // commands and data; read: busy in bit 7
constexpr uint16_t PortReadStatus = 0xE; // bit 7: data ready; reading acknowledges

constexpr uint8_t ResetAnswer = 0xAA;
constexpr uint8_t Silence = 0x80;
constexpr uint8_t PowerOnTimeConstant = 165; // about 11 kHz

struct DspCommand {
    uint8_t code;
    int argumentBytes;
};

// The commands this DSP takes; others are dropped with their byte.
constexpr DspCommand DspCommands[] = {
    {0x40, 1}, // set time constant
    {0x14, 2}, // 8-bit single-cycle DMA output, length - 1
    {0x48, 2}, // set block size for high-speed mode, length - 1
    {0x91, 0}, // 8-bit high-speed single-cycle DMA output
    {0xD1, 0}, // speaker on
    {0xD3, 0}, // speaker off
};

struct SbCardState {
    SbCardJumpers jumpers;
    bool present = false;
    bool resetHeld = false;
    bool dataReady = false;
    uint8_t data = 0xFF;
    bool jammed = false;
    // command being collected
    uint8_t command = 0;
    int argumentsWanted = 0;
    int argumentsHave = 0;
    std::array<uint8_t, 2> arguments{};
    // DSP settings
    uint8_t timeConstant = PowerOnTimeConstant;
    bool speakerOn = false;
    uint16_t blockSize = 0x7FF;
    // the block being played
    bool playing = false;
    bool highSpeed = false;
    uint32_t blockLength = 0;
    uint32_t blockTaken = 0;
    bool irqRaised = false;
    uint32_t blocksStarted = 0;
    uint32_t bytesPlayed = 0;
};

SbCardState card;
// One block's bytes on their way from memory to the audio output.
std::array<uint8_t, 0x10000> blockBuffer{};

int RateOf(uint8_t timeConstant) {
    return static_cast<int>(256000000u / (65536u - timeConstant * 256u));
}

void StopBlock() {
    card.playing = false;
    card.highSpeed = false;
}

// A card with no block under way and its speaker off has nothing more to
// say: the output is closed once it has played what it holds, and opened
// again by the next block.
void CloseOutputWhenIdle() {
    if (!card.playing && !card.speakerOn) {
        AudioOutFinish();
    }
}

// The DSP reset handshake: a card that cannot make a sound stays silent.
void ResetDsp() {
    StopBlock();
    AudioOutClear();
    card.argumentsWanted = 0;
    card.speakerOn = false;
    card.present = AudioOutOpen(RateOf(card.timeConstant));
    card.dataReady = card.present;
    card.data = card.present ? ResetAnswer : 0xFF;
    CloseOutputWhenIdle();
}

// Takes what the DMA channel gives of the current block and queues it.
void TakeBlockData() {
    const std::span<uint8_t> rest =
        std::span<uint8_t>(blockBuffer)
            .subspan(card.blockTaken, card.blockLength - card.blockTaken);
    const size_t moved = DmaDeviceRead(card.jumpers.dmaChannel, rest);
    if (moved == 0) {
        return;
    }
    const std::span<uint8_t> taken = rest.first(moved);
    if (!card.speakerOn) {
        std::fill(taken.begin(), taken.end(), Silence); // the speaker mutes the DAC
    }
    AudioOutQueue(taken);
    card.blockTaken += static_cast<uint32_t>(moved);
    card.bytesPlayed += static_cast<uint32_t>(moved);
}

void StartBlock(uint32_t length, bool highSpeed) {
    card.playing = true;
    card.highSpeed = highSpeed;
    card.blockLength = length;
    card.blockTaken = 0;
    ++card.blocksStarted;
    if (!AudioOutOpen(RateOf(card.timeConstant))) {
        StopBlock(); // the output went away: nothing can be played
        return;
    }
    TakeBlockData();
}

void RunCommand() {
    const uint32_t length = uint32_t{card.arguments[0]} | (uint32_t{card.arguments[1]} << 8);
    switch (card.command) {
    case 0x40:
        card.timeConstant = card.arguments[0];
        break;
    case 0x14:
        StartBlock(length + 1, false);
        break;
    case 0x48:
        card.blockSize = static_cast<uint16_t>(length);
        break;
    case 0x91:
        StartBlock(uint32_t{card.blockSize} + 1, true);
        break;
    case 0xD1:
        card.speakerOn = true;
        break;
    case 0xD3:
        card.speakerOn = false;
        CloseOutputWhenIdle();
        break;
    default:
        break;
    }
}

void WriteCommandByte(uint8_t value) {
    if (card.playing && card.highSpeed) {
        return; // in high-speed mode the DSP hears nothing but a reset
    }
    if (card.argumentsWanted > 0) {
        card.arguments[static_cast<size_t>(card.argumentsHave++)] = value;
        if (card.argumentsHave == card.argumentsWanted) {
            card.argumentsWanted = 0;
            RunCommand();
        }
        return;
    }
    for (const DspCommand& command : DspCommands) {
        if (command.code == value) {
            card.command = value;
            card.arguments = {};
            card.argumentsHave = 0;
            card.argumentsWanted = command.argumentBytes;
            if (command.argumentBytes == 0) {
                RunCommand();
            }
            return;
        }
    }
}

} // namespace

SbCardJumpers SbCardJumpersFromEnvironment() {
    SbCardJumpers jumpers;
    const char* blaster = std::getenv("BLASTER");
    std::array<bool, 3> seen{};
    for (const BlasterSetting& s : BlasterParse(blaster ? blaster : "")) {
        if (s.letter == 'A' && !seen[0]) {
            jumpers.basePort = static_cast<uint16_t>(s.value);
            seen[0] = true;
        } else if (s.letter == 'I' && !seen[1]) {
            jumpers.irq = static_cast<int>(std::min<uint32_t>(s.value, 15));
            seen[1] = true;
        } else if (s.letter == 'D' && !seen[2]) {
            jumpers.dmaChannel = static_cast<int>(std::min<uint32_t>(s.value, 7));
            seen[2] = true;
        }
    }
    return jumpers;
}

void SbCardSetJumpers(SbCardJumpers jumpers) {
    card.jumpers = jumpers;
}

bool SbCardOwnsPort(uint16_t port) {
    return port >= card.jumpers.basePort && port <= card.jumpers.basePort + 0xF;
}

uint8_t SbCardPortRead(uint16_t port) {
    if (!card.present) {
        return 0xFF; // nothing on the bus
    }
    switch (port - card.jumpers.basePort) {
    case PortReadData:
        card.dataReady = false;
        return card.data;
    case PortWrite:
        return card.jammed ? 0xFF : 0x7F;
    case PortReadStatus:
        card.irqRaised = false; // acknowledges the 8-bit interrupt
        return card.dataReady ? 0xFF : 0x7F;
    default:
        return 0xFF;
    }
}

void SbCardPortWrite(uint16_t port, uint8_t value) {
    const uint16_t offset = static_cast<uint16_t>(port - card.jumpers.basePort);
    if (offset == PortReset) {
        if (value & 1) {
            card.resetHeld = true;
        } else if (card.resetHeld) {
            card.resetHeld = false;
            ResetDsp();
        }
    } else if (offset == PortWrite && card.present && !card.jammed) {
        WriteCommandByte(value);
    }
}

void SbCardPoll() {
    if (!card.playing) {
        return;
    }
    if (card.blockTaken < card.blockLength) {
        TakeBlockData(); // the channel may have been unmasked since
        if (card.blockTaken < card.blockLength) {
            return;
        }
    }
    if (AudioOutPending() > AudioOutLowWater()) {
        return;
    }
    StopBlock();
    if (!card.irqRaised) {
        card.irqRaised = true;
        PicRaise(card.jumpers.irq);
    }
}

SbCardStatus SbCardGetStatus() {
    return {card.present, card.speakerOn,     card.timeConstant, RateOf(card.timeConstant),
            card.playing, card.blocksStarted, card.bytesPlayed};
}

void SbCardSetJammed(bool jammed) {
    card.jammed = jammed;
}

void SbCardReset() {
    AudioOutClose();
    card = SbCardState{};
    card.jumpers = SbCardJumpersFromEnvironment();
}
