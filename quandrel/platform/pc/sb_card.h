#pragma once

#include "platform/pc/layer.h"

// An emulated Sound Blaster (DSP version 2, 8-bit mono): ports at its base
// address, the DSP's reset handshake and commands, samples taken through its
// DMA channel and played through the audio output, and its interrupt line
// raised when a block has been played. The card is there, and answers a
// reset, only while an audio output can be opened.

#include <cstdint>

// Where the card sits, as a real card's jumpers would set it.
struct SbCardJumpers {
    uint16_t basePort = 0x220;
    int irq = 7;
    int dmaChannel = 1;
};

// Set from the "BLASTER" variable at reset (default A220 I7 D1), so the
// variable describes the card as it does on DOS.
SbCardJumpers SbCardJumpersFromEnvironment();
void SbCardSetJumpers(SbCardJumpers jumpers);

bool SbCardOwnsPort(uint16_t port);
uint8_t SbCardPortRead(uint16_t port);
void SbCardPortWrite(uint16_t port, uint8_t value);

// Ends a block whose samples have all been played (raising the interrupt).
void SbCardPoll();

// Observations for tests and benchmarks.
struct SbCardStatus {
    bool present; // answered the last reset
    bool speakerOn;
    uint8_t timeConstant;   // last set with command 0x40
    int rate;               // samples per second the time constant gives
    bool playing;           // a block is under way
    uint32_t blocksStarted; // since the last card reset
    uint32_t bytesPlayed;   // samples taken from memory since the last card reset
};
SbCardStatus SbCardGetStatus();
// Makes the DSP report busy for every command (a jammed card), or not.
void SbCardSetJammed(bool jammed);

// Power-on: jumpers from the environment, DSP idle, audio output closed.
void SbCardReset();
