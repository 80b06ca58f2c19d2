#include "sound/sb_driver.h"
#include "sound/sb_driver_state.h"

#include "platform/console/console.h"
#include "platform/console/format.h"
#include "platform/console/keyboard.h"
#include "platform/dos/dos.h"
#include "platform/pc/blaster_env.h"
#include "platform/pc/io_ports.h"
#include "platform/pc/pc_machine.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

SbDriver sb;
bool (*keyCheck)() = &KeyWaiting;
bool exitHandlerRegistered = false; // once per process, whatever the tests reset
// What the driver has said since it was last asked (SbTakeMessages).
std::string messages;

constexpr uint16_t DspReset = 0x6;
constexpr uint16_t DspReadData = 0xA;
constexpr uint16_t DspWriteData = 0xC;
constexpr uint16_t DspReadStatus = 0xE;
constexpr int DspTries = 10000;

constexpr uint16_t PicMasterCommand = 0x20;
constexpr uint16_t PicMasterMask = 0x21;
constexpr uint16_t PicSlaveCommand = 0xA0;
constexpr uint16_t PicSlaveMask = 0xA1;
constexpr uint8_t PicEndOfInterrupt = 0x20;

constexpr uint16_t DmaMask = 0x0A;
constexpr uint16_t DmaMode = 0x0B;
constexpr uint16_t DmaFlipFlop = 0x0C;
constexpr uint8_t DmaModeSingleRead = 0x48; // single transfer, increment, memory to device

// Page register of each 8-bit DMA channel.
constexpr std::array<uint16_t, 4> DmaPagePorts = {0x87, 0x83, 0x81, 0x82};

constexpr uint32_t PageSize = 0x10000;

bool OnSlave() {
    return sb.irq >= 8;
}

uint8_t IrqBit() {
    return static_cast<uint8_t>(1u << (sb.irq & 7));
}

uint8_t IrqVector() {
    return static_cast<uint8_t>(OnSlave() ? 0x70 + (sb.irq & 7) : sb.irq + 8);
}

void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Report(const char* format, ...) {
    va_list args;
    va_start(args, format);
    messages += FormatV(format, args);
    va_end(args);
}

// Moves a buffer up to the next 64 KiB page when its 65535 bytes would cross
// into it: the 8237 cannot carry its address over a page boundary.
uint32_t KeepInPage(uint32_t physical) {
    const uint32_t nextPage = (physical & ~(PageSize - 1)) + PageSize;
    return physical + 0xFFFF > nextPage ? nextPage : physical;
}

// The DSP reset handshake; true when the DSP answered.
bool ResetDsp() {
    sb.bufferFill = {};
    sb.bufferReady = {};
    sb.playIndex = 0;
    sb.fillIndex = 0;
    sb.status = 0;
    IoDelay();
    PortOut(sb.basePort + DspReset, 1);
    IoDelay();
    PortOut(sb.basePort + DspReset, 0);
    sb.status = 2;
    for (int i = 0; i < DspTries; ++i) {
        IoDelay();
        if ((IoRead(sb.basePort + DspReadStatus) & 0x80) &&
            IoRead(sb.basePort + DspReadData) == 0xAA) {
            sb.status = 0;
            break;
        }
    }
    return sb.status == 0;
}

// Hands buffer playIndex to the DMA controller and the DSP.
void StartBlock() {
    const uint16_t fill = sb.bufferFill[sb.playIndex];
    if (fill == 0) {
        return; // a count of 0 - 1 would send the DMA 64 KiB past the buffer
    }
    const uint16_t count = static_cast<uint16_t>(fill - 1);
    const uint32_t physical = sb.bufferPhysical[sb.playIndex];
    const uint8_t channel = static_cast<uint8_t>(sb.dmaChannel);
    const uint16_t addressPort = static_cast<uint16_t>(channel * 2);
    PortOut(DmaMask, channel | 4);
    PortOut(DmaFlipFlop, 0);
    PortOut(DmaMode, DmaModeSingleRead + channel);
    PortOut(sb.dmaPagePort, static_cast<uint8_t>(physical >> 16));
    PortOut(addressPort, static_cast<uint8_t>(physical));
    PortOut(addressPort, static_cast<uint8_t>(physical >> 8));
    PortOut(addressPort + 1, static_cast<uint8_t>(count));
    PortOut(addressPort + 1, static_cast<uint8_t>(count >> 8));
    PortOut(DmaMask, channel);
    if (sb.highSpeed) {
        if (count != 0xFFFE) { // the block size set with the rate is 65535
            DspWrite(0x48);
            DspWrite(static_cast<uint8_t>(count));
            DspWrite(static_cast<uint8_t>(count >> 8));
        }
        DspWrite(sb.outputCommand);
    } else {
        DspWrite(sb.outputCommand);
        DspWrite(static_cast<uint8_t>(count));
        DspWrite(static_cast<uint8_t>(count >> 8));
    }
}

// Hands the filling buffer to the card.
void PlayFillingBuffer() {
    sb.bufferReady[sb.fillIndex] = 1;
    sb.playIndex = sb.fillIndex;
}

// The state SbInit leaves and every later sound starts from: open, speaker
// off, empty buffers, no block outstanding.
void OpenDriver() {
    sb.open = 1;
    ResetDsp();
    SbSetRate(sb.rate);
    SbSpeaker(0);
    sb.playbackDone = 1;
}

void EnableIrqLine() {
    if (OnSlave()) {
        PortOut(PicSlaveMask, static_cast<uint8_t>(IoRead(PicSlaveMask) & ~IrqBit()));
        PortOut(PicMasterCommand, PicEndOfInterrupt);
        PortOut(PicSlaveCommand, PicEndOfInterrupt);
    } else {
        PortOut(PicMasterMask, static_cast<uint8_t>(IoRead(PicMasterMask) & ~IrqBit()));
        PortOut(PicMasterCommand, PicEndOfInterrupt);
    }
}

} // namespace

void IoDelay() {
    for (int i = 0; i < 18; ++i) {
        IoRead(0x388);
    }
}

void PortOut(uint16_t port, uint8_t value) {
    IoRead(0x388);
    IoWrite(port, value);
}

int DspWrite(uint8_t value) {
    for (int i = 0; i < DspTries; ++i) {
        if (!(IoRead(sb.basePort + DspWriteData) & 0x80)) {
            PortOut(sb.basePort + DspWriteData, value);
            return 1;
        }
        IoDelay();
    }
    Report("sb: dsp_command (%2X) failed!\n", value);
    return 0;
}

int SbDetect(SbSettings& settings) {
    if (const char* blaster = std::getenv("BLASTER")) {
        // The settings win wherever they hold a value.
        for (const BlasterSetting& s : BlasterParse(blaster)) {
            if (s.letter == 'A' && settings.sbAddress == 0) {
                settings.sbAddress = static_cast<uint16_t>(s.value);
            } else if (s.letter == 'I' && settings.sbIrq == 0) {
                settings.sbIrq = static_cast<int16_t>(s.value);
            } else if (s.letter == 'D' && settings.sbDma < 0) {
                settings.sbDma = static_cast<int16_t>(s.value);
            }
        }
    }
    if (settings.sbAddress == 0) {
        settings.sbAddress = 0x220;
    }
    if (settings.sbIrq == 0) {
        settings.sbIrq = 7;
    }
    if (settings.sbDma < 0) {
        settings.sbDma = 1;
    }
    if (settings.sbDma > 3) {
        Report("Invalid DMA channel: %d\n", settings.sbDma);
        sb.present = 0;
        return 0;
    }
    sb.dmaChannel = static_cast<uint16_t>(settings.sbDma);
    sb.dmaPagePort = DmaPagePorts[sb.dmaChannel];
    sb.basePort = settings.sbAddress;
    if (ResetDsp()) {
        sb.present = 1;
    } else {
        Report("Sound Blaster Not found!  Driver not installed.\n");
        sb.present = 0;
    }
    return sb.present;
}

int SbInit(SbSettings& settings) {
    if (!SbDetect(settings)) {
        return 0;
    }
    sb.basePort = settings.sbAddress;
    sb.irq = static_cast<uint16_t>(settings.sbIrq);
    sb.open = 0;
    const std::optional<FarAddress> block = ConvAlloc(SbBufferBlock);
    if (!block) {
        ConPrint("DMA buffer allocation failed\n");
        DosExit(1);
    }
    sb.block = *block;
    // Buffer 1 follows buffer 0 where buffer 0 finally lies, so the two never
    // overlap; the block's spare 65535 bytes cover both moves.
    sb.bufferPhysical[0] = KeepInPage(FarPhysical(sb.block));
    sb.bufferPhysical[1] = KeepInPage(sb.bufferPhysical[0] + SbBufferSize);
    for (size_t i = 0; i < 2; ++i) {
        sb.buffer[i] = FarFromPhysical(sb.bufferPhysical[i]);
    }
    sb.highSpeedAllowed = 0x14;
    sb.rate = 11000;
    OpenDriver();
    EnableIrqLine();
    sb.savedVector = IvtGet(IrqVector());
    IvtSet(IrqVector(), &SbInterrupt);
    if (!exitHandlerRegistered) {
        if (DosAtExit(&SbShutdown) != 0) {
            Report("Error calling atexit\n");
        }
        exitHandlerRegistered = true;
    }
    return 1;
}

int SbReopen() {
    if (!sb.present || sb.highSpeedAllowed != 0x14) {
        return 0;
    }
    if (!sb.open) {
        OpenDriver();
    }
    return 1;
}

int SbSetRate(uint16_t& rate) {
    if (rate < 3906 || rate > 47619) {
        return SbRateImpossible;
    }
    // At 3906 the formula goes just below zero; the DSP's slowest setting is 0.
    const int32_t constant = std::max<int32_t>(0, (65536 - 256000000 / int32_t{rate}) >> 8);
    const uint8_t tc = static_cast<uint8_t>(constant);
    const uint16_t actual = static_cast<uint16_t>(256000000 / (65536 - int32_t{tc} * 256));
    sb.rate = actual;
    rate = actual;
    if (actual > 22222) {
        if (sb.highSpeedAllowed != 0x14) {
            return SbRateImpossible;
        }
        sb.outputCommand = 0x91;
        sb.highSpeed = 1;
    } else {
        sb.outputCommand = 0x14;
        sb.highSpeed = 0;
    }
    if (!DspWrite(0x40) || !DspWrite(tc)) {
        return SbDspFailed;
    }
    if (sb.highSpeed) {
        DspWrite(0x48);
        DspWrite(0xFE);
        DspWrite(0xFF);
    }
    return SbOk;
}

int SbSpeaker(int on) {
    if (!DspWrite(on ? 0xD1 : 0xD3)) {
        return SbDspFailed;
    }
    sb.speakerOn = on ? 1 : 0;
    return SbOk;
}

int PlaySample(std::span<const uint8_t> samples) {
    if (!sb.speakerOn) {
        SbSpeaker(1);
    }
    while (!samples.empty()) {
        const uint16_t room = static_cast<uint16_t>(SbBufferSize - sb.bufferFill[sb.fillIndex]);
        const size_t chunk = std::min<size_t>(samples.size(), room);
        const std::span<uint8_t> target =
            ConvBytes(sb.bufferPhysical[sb.fillIndex] + sb.bufferFill[sb.fillIndex],
                      static_cast<uint32_t>(chunk));
        std::copy_n(samples.begin(), target.size(), target.begin());
        sb.bufferFill[sb.fillIndex] = static_cast<uint16_t>(sb.bufferFill[sb.fillIndex] + chunk);
        samples = samples.subspan(chunk);
        if (sb.bufferFill[sb.fillIndex] == SbBufferSize) {
            PlayFillingBuffer();
            SbWaitDone(); // the previous block must be finished
            StartBlock();
            sb.fillIndex ^= 1;
            sb.bufferFill[sb.fillIndex] = 0;
        }
    }
    return sb.status;
}

int SbFlush() {
    SbWaitDone();
    sb.playbackDone = 0;
    if (sb.bufferFill[sb.fillIndex] > 0) {
        PlayFillingBuffer();
        StartBlock();
        SbWaitDone();
    }
    return SbOk;
}

int SbClose() {
    if (!sb.open) {
        return SbNotOpen;
    }
    SbFlush();
    SbSpeaker(0);
    sb.open = 0;
    return SbOk;
}

void SbWaitDone() {
    bool stoppedByKey = false;
    // playbackDone is written by SbInterrupt, which the halt lets in.
    while (!sb.playbackDone) {
        if (keyCheck()) {
            stoppedByKey = true;
            break;
        }
        PcHalt();
    }
    if (stoppedByKey && !sb.playbackDone) {
        SbSpeaker(0);
        ResetDsp();
    }
    sb.playbackDone = 0;
}

void SbShutdown() {
    CpuDisableInterrupts();
    if (sb.savedVector != nullptr) {
        IvtSet(IrqVector(), sb.savedVector);
        sb.savedVector = nullptr;
        const uint16_t maskPort = OnSlave() ? PicSlaveMask : PicMasterMask;
        PortOut(maskPort, static_cast<uint8_t>(IoRead(maskPort) | IrqBit()));
    }
    CpuEnableInterrupts();
}

void SbInterrupt() {
    sb.playbackDone = 1;
    IoRead(sb.basePort + DspReadStatus); // acknowledges the DSP's 8-bit interrupt
    PortOut(PicMasterCommand, PicEndOfInterrupt);
    PortOut(PicSlaveCommand, PicEndOfInterrupt);
}

bool SbPresent() {
    return sb.present != 0;
}

const SbDriver& SbState() {
    return sb;
}

void SbSetKeyCheck(bool (*keyWaiting)()) {
    keyCheck = keyWaiting ? keyWaiting : &KeyWaiting;
}

void SbReset() {
    if (sb.highSpeedAllowed == 0x14) {
        ConvFree(sb.block); // set up: the buffers go back with the rest
    }
    sb = SbDriver{};
    keyCheck = &KeyWaiting;
    messages.clear();
}

std::string SbTakeMessages() {
    std::string said;
    said.swap(messages);
    return said;
}
