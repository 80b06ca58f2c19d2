// The sound driver against the emulated card, DMA and interrupt controllers.

#include "sound_machine.h"

#include "platform/pc/audio_out.h"
#include "platform/pc/conv_memory.h"
#include "platform/pc/cpu_interrupts.h"
#include "platform/pc/io_ports.h"
#include "platform/pc/pic_controller.h"
#include "platform/pc/sb_card.h"
#include "sound/sb_driver.h"
#include "sound/sb_driver_state.h"

#include <algorithm>
#include <numeric>

namespace {

constexpr uint16_t DspData = 0x22C;
constexpr uint16_t DspResetPort = 0x226;

using DriverTest = SoundMachine;

// A key check for sounds that must end by themselves: gives up (as a key
// would) only after some ten seconds of polling.
bool NoKeyUnlessStuck() {
    // The count is static so it survives between calls. It goes back to zero after a give-up, so a
    // later sound in the same run starts with a full allowance.
    static int polls = 0;
    if (++polls < 10000) {
        return false;
    }
    polls = 0;
    ADD_FAILURE() << "the end of the block never arrived";
    return true;
}

std::vector<uint8_t> Ramp(size_t n) {
    std::vector<uint8_t> samples(n);
    for (size_t i = 0; i < n; ++i) {
        // Adding i / 256 shifts each 256-byte stretch by one, so the ramp never repeats at a
        // 256-byte offset and a search cannot match one stretch against another: samples[0] is 0
        // while samples[256] is (1792 + 1) mod 256 = 1.
        samples[i] = static_cast<uint8_t>(i * 7 + i / 256);
    }
    return samples;
}

TEST_F(DriverTest, RatesGiveTheDspTimeConstantAndTheRateItPlays) {
    struct Case {
        uint16_t asked;
        int result;
        uint16_t rate;
        bool highSpeed;
        std::vector<uint8_t> dspBytes;
    };
    // A rate becomes the DSP time constant 256 - 1000000 / rate, truncated, and the card plays
    // 1000000 / (256 - constant): 11025 gives 165, then 1000000 / 91 = 10989. High-speed rates
    // also send a block size, the buffer length minus one, low byte first. Rates below 3906 or
    // above 47619 are refused before any DSP byte goes out, and the rate is left unchanged.
    const Case cases[] = {
        {11025, SbOk, 10989, false, {0x40, 165}},
        {22050, SbOk, 21739, false, {0x40, 210}},
        {44100, SbOk, 43478, true, {0x40, 233, 0x48, 0xFE, 0xFF}},
        {47619, SbOk, 47619, true, {0x40, 235, 0x48, 0xFE, 0xFF}},
        {3906, SbOk, 3906, false, {0x40, 0}}, // the bottom edge stays at time constant 0
        {3905, SbRateImpossible, 3905, false, {}},
        {47620, SbRateImpossible, 47620, false, {}},
    };
    SbSettings settings;
    ASSERT_EQ(SbInit(settings), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        // SbSetRate takes the rate by reference and writes back the rate it actually plays.
        uint16_t rate = c.asked;
        IoTraceStart();
        EXPECT_EQ(SbSetRate(rate), c.result);
        EXPECT_EQ(WritesTo(IoTraceStop(), DspData), c.dspBytes);
        EXPECT_EQ(rate, c.rate);
        if (c.result == SbOk) {
            EXPECT_EQ(SbState().highSpeed, c.highSpeed);
            // High speed picks output command 0x91, the normal mode 0x14.
            EXPECT_EQ(SbState().outputCommand, c.highSpeed ? 0x91 : 0x14);
            EXPECT_EQ(SbCardGetStatus().rate, c.rate);
        }
    }
}

TEST_F(DriverTest, HighSpeedIsRefusedBeforeTheDriverIsSetUp) {
    SbSettings settings;
    ASSERT_EQ(SbDetect(settings), 1);
    uint16_t rate = 44100;
    // SbDetect alone leaves the driver not set up, so a rate that needs high speed is refused; the
    // same 44100 passes after SbInit.
    EXPECT_EQ(SbSetRate(rate), SbRateImpossible);
}

TEST_F(DriverTest, BlasterVariableFillsWhatTheSettingsLeaveOpen) {
    struct Case {
        const char* blaster; // nullptr: not set
        SbSettings in;
        uint16_t address;
        int16_t irq;
        int16_t dma;
    };
    // A settings field the caller leaves open (address 0, IRQ 0, DMA -1) takes its value from
    // BLASTER, and a given field wins: the first case keeps IRQ 7 though BLASTER says I5.
    // Lower-case letters work, H and T are skipped, and letters without digits count as missing.
    // The first D wins over a later one, and anything still open falls back to 0x220, IRQ 7, DMA
    // 1.
    const Case cases[] = {
        {"A220 I5 D3", {0x220, 7, -1}, 0x220, 7, 3}, {"A240 I5 D3 H5 T6", {0, 0, -1}, 0x240, 5, 3},
        {"a260 i10 d0", {0, 0, -1}, 0x260, 10, 0},   {"D3", {0x220, 7, 1}, 0x220, 7, 1},
        {"A I D", {0, 0, -1}, 0x220, 7, 1},          {"T6 D1 D3", {0x220, 7, -1}, 0x220, 7, 1},
        {nullptr, {0, 0, -1}, 0x220, 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blaster ? c.blaster : "(unset)");
        if (c.blaster) {
            setenv("BLASTER", c.blaster, 1);
        } else {
            unsetenv("BLASTER");
        }
        SbSettings settings = c.in;
        SbDetect(settings);
        EXPECT_EQ(settings.sbAddress, c.address);
        EXPECT_EQ(settings.sbIrq, c.irq);
        EXPECT_EQ(settings.sbDma, c.dma);
    }
}

TEST_F(DriverTest, InvalidDmaChannelIsReportedAndTouchesNoPort) {
    SbSettings settings{0x220, 7, 5};
    IoTraceStart();
    // The channel is checked before the card is probed, so no port is touched and the driver stays
    // marked absent.
    EXPECT_EQ(SbInit(settings), 0);
    EXPECT_TRUE(IoTraceStop().empty());
    EXPECT_EQ(SbTakeMessages(), "Invalid DMA channel: 5\n");
    EXPECT_EQ(SbState().present, 0);
}

TEST_F(DriverTest, NoCardWithoutAnAudioOutputOrAtAnotherPort) {
    struct Case {
        const char* audioDriver;
        uint16_t address;
    };
    // SDL's "none" driver leaves the card no output, and a probe at 0x240 finds nothing either;
    // both end with the same message and status 2.
    const Case cases[] = {{"none", 0x220}, {"disk", 0x240}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.audioDriver);
        UseAudioDriver(c.audioDriver);
        SbSettings settings{c.address, 7, -1};
        EXPECT_EQ(SbInit(settings), 0);
        EXPECT_EQ(SbTakeMessages(), "Sound Blaster Not found!  Driver not installed.\n");
        EXPECT_EQ(SbState().present, 0);
        EXPECT_EQ(SbState().status, 2);
    }
}

TEST_F(DriverTest, DmaBuffersStayInsideOnePageAndInsideTheirBlock) {
    // Free memory starting at, on, just after and just before a page boundary.
    for (const uint16_t firstSegment : {ConvDefaultFirstSegment, uint16_t{0x2000}, uint16_t{0x2001},
                                        uint16_t{0x1FFF}, uint16_t{0x1F01}}) {
        SCOPED_TRACE(firstSegment);
        // Segment 0x2000 is physical 0x20000, exactly on a 64 KiB page boundary. 0x1FFF starts 16
        // bytes before it and 0x1F01 starts 4080 bytes before, so a buffer placed at the very
        // start of the block would cross the boundary.
        ConvReset(firstSegment);
        // Clears the previous pass's driver so SbInit sets it up anew in the memory just reset.
        SbReset();
        SbSettings settings;
        ASSERT_EQ(SbInit(settings), 1);
        const SbDriver& sb = SbState();
        const uint32_t start = FarPhysical(sb.block);
        for (size_t i = 0; i < 2; ++i) {
            const uint32_t first = sb.bufferPhysical[i];
            const uint32_t last = first + SbBufferSize - 1;
            // Equal top 16 bits in the first and last byte mean the buffer lies in one 64 KiB
            // page, which the DMA page register holds fixed for a transfer.
            EXPECT_EQ(first >> 16, last >> 16) << "buffer " << i << " crosses a page";
            EXPECT_GE(first, start);
            EXPECT_LE(last, start + SbBufferBlock - 1);
            EXPECT_EQ(FarPhysical(sb.buffer[i]), first);
        }
        // The second buffer starts no earlier than the end of the first, so the two never overlap.
        EXPECT_GE(sb.bufferPhysical[1], sb.bufferPhysical[0] + SbBufferSize);
        SbShutdown();
    }
}

TEST_F(DriverTest, SetUpOpensTheInterruptLineAndShutdownClosesIt) {
    struct Case {
        int16_t irq;
        uint8_t vector;
        uint16_t maskPort;
        uint8_t bit;
    };
    // IRQs below 8 sit on the master controller (mask port 0x21, vector 8 + IRQ), the others on
    // the slave (mask port 0xA1, vector 0x70 + IRQ - 8), with mask bit 1 << (IRQ mod 8): IRQ 10
    // gives vector 0x72 and bit 0x04.
    const Case cases[] = {{7, 0x0F, 0x21, 0x80}, {5, 0x0D, 0x21, 0x20}, {10, 0x72, 0xA1, 0x04}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.irq);
        SbReset();
        SbCardSetJumpers({0x220, c.irq, 1});
        const InterruptHandler before = IvtGet(c.vector);
        // Masking every line first shows that setup clears only the card's bit and shutdown sets
        // exactly that bit again.
        IoWrite(c.maskPort, 0xFF);
        SbSettings settings{0x220, c.irq, 1};
        ASSERT_EQ(SbInit(settings), 1);
        EXPECT_EQ(IvtGet(c.vector), &SbInterrupt);
        EXPECT_EQ(IoRead(c.maskPort), 0xFF & ~c.bit);
        SbShutdown();
        EXPECT_EQ(IvtGet(c.vector), before);
        EXPECT_EQ(IoRead(c.maskPort), 0xFF);
    }
}

TEST_F(DriverTest, FullBufferStartsAtOnceAndTheFlushFindsTheOtherEmpty) {
    SbSettings settings;
    ASSERT_EQ(SbInit(settings), 1);
    const std::vector<uint8_t> samples = Ramp(SbBufferSize);
    // The buffer's physical address gives the page byte (bits 16 to 23) and the two address bytes.
    // The count 0xFE, 0xFF is the buffer length minus one, low byte first, the same as the DSP
    // gets.
    const uint32_t physical = SbState().bufferPhysical[0];
    IoTraceStart();
    PlaySample(samples);
    const std::vector<IoAccess> trace = IoTraceStop();
    // The 8237 is programmed in order, then the DSP told the length.
    const std::vector<std::pair<uint16_t, uint8_t>> expected = {
        {0x0A, 5},
        {0x0C, 0},
        {0x0B, 0x49},
        {0x83, static_cast<uint8_t>(physical >> 16)},
        {0x02, static_cast<uint8_t>(physical)},
        {0x02, static_cast<uint8_t>(physical >> 8)},
        {0x03, 0xFE},
        {0x03, 0xFF},
        {0x0A, 1},
    };
    // Only the DMA controller's own ports and channel 1's page register 0x83 are kept from the
    // trace.
    std::vector<std::pair<uint16_t, uint8_t>> dma;
    for (const IoAccess& a : trace) {
        if (a.port <= 0x0F || a.port == 0x83) {
            dma.emplace_back(a.port, a.value);
        }
    }
    EXPECT_EQ(dma, expected);
    // 0xD1 is the speaker command (the jammed test names it as SbSpeaker's), 0x14 starts
    // normal-speed output, and 0xFE, 0xFF is the length minus one.
    EXPECT_EQ(WritesTo(trace, DspData), (std::vector<uint8_t>{0xD1, 0x14, 0xFE, 0xFF}));
    EXPECT_EQ(SbCardGetStatus().blocksStarted, 1u);
    // Filling one buffer moved filling on to the second, which is still empty.
    EXPECT_EQ(SbState().fillIndex, 1);
    EXPECT_EQ(SbState().bufferFill[1], 0);

    // SbClose lets the started block finish without starting another: every byte plays and the
    // speaker goes off. A second close finds nothing open.
    EXPECT_EQ(SbClose(), SbOk);
    EXPECT_EQ(SbCardGetStatus().blocksStarted, 1u);
    EXPECT_EQ(SbCardGetStatus().bytesPlayed, SbBufferSize);
    EXPECT_FALSE(SbCardGetStatus().speakerOn);
    EXPECT_EQ(SbClose(), SbNotOpen);
    EXPECT_TRUE(ContainsRun(AudioFileBytes(), samples));
}

TEST_F(DriverTest, LongSoundsPlayBlockAfterBlockInHighSpeedMode) {
    SbSettings settings;
    ASSERT_EQ(SbInit(settings), 1);
    uint16_t rate = 44100;
    ASSERT_EQ(SbSetRate(rate), SbOk);
    const std::vector<uint8_t> samples = Ramp(2 * SbBufferSize + 1000);
    IoTraceStart();
    PlaySample(samples);
    EXPECT_EQ(SbClose(), SbOk);
    const std::vector<uint8_t> dsp = WritesTo(IoTraceStop(), DspData);
    // Two full blocks at the preset block size, then the rest with its own.
    const std::vector<uint8_t> expected = {0xD1, 0x91, 0x91, 0x48, 0xE7, 0x03, 0x91, 0xD3};
    EXPECT_EQ(dsp, expected);
    EXPECT_EQ(SbCardGetStatus().blocksStarted, 3u);
    EXPECT_EQ(SbCardGetStatus().bytesPlayed, samples.size());
}

// An output left open after a sound would go on playing silence (SDL's file
// driver writing it to the file) for as long as the editor runs.
TEST_F(DriverTest, TheOutputClosesOnceTheSoundHasPlayed) {
    UseDiskDelay(-1); // real time: the device takes a buffer every 23 ms
    SbSettings settings;
    ASSERT_EQ(SbInit(settings), 1);
    EXPECT_FALSE(AudioOutIsOpen()) << "open before there is a sound";
    // The key check never stops the sound early, so only the end of its block lets SbClose return;
    // a stuck block fails the test instead of hanging it.
    SbSetKeyCheck(&NoKeyUnlessStuck);
    const std::vector<uint8_t> samples = Ramp(3000);
    PlaySample(samples);
    EXPECT_EQ(SbClose(), SbOk);
    EXPECT_FALSE(AudioOutIsOpen());
    const std::vector<uint8_t> out = AudioFileBytes();
    const auto played = std::search(out.begin(), out.end(), samples.begin(), samples.end());
    ASSERT_NE(played, out.end()) << "the samples were not all played";
    // Behind them no more than the device's last buffers: far less than the
    // half second of silence an open output writes meanwhile.
    const auto after = out.end() - (played + static_cast<long>(samples.size()));
    // Half a second at the card's rate: at 10989 Hz, for example, fewer than 5494 bytes.
    EXPECT_LT(after, SbCardGetStatus().rate / 2);
}

TEST_F(DriverTest, SlaveControllerLinesDeliverTheEndOfABlock) {
    // IRQ 10 is on the slave controller, so the end-of-block interrupt must pass through both
    // controllers before SbClose sees the 500 bytes played.
    SbCardSetJumpers({0x220, 10, 1});
    SbSettings settings{0x220, 10, 1};
    ASSERT_EQ(SbInit(settings), 1);
    SbSetKeyCheck(&NoKeyUnlessStuck);
    PlaySample(Ramp(500));
    EXPECT_EQ(SbClose(), SbOk);
    EXPECT_EQ(SbCardGetStatus().bytesPlayed, 500u);
}

TEST_F(DriverTest, WaitingKeyStopsTheSoundAndStaysForTheEditor) {
    UseDiskDelay(-1); // real time: 65535 samples take six seconds
    SbSettings settings;
    ASSERT_EQ(SbInit(settings), 1);
    // The counter is static because the lambda captures nothing. It is set to zero on every run,
    // so the key comes on the 21st poll.
    static int polls;
    polls = 0;
    SbSetKeyCheck([] { return ++polls > 20; });
    IoTraceStart();
    PlaySample(Ramp(SbBufferSize));
    EXPECT_EQ(SbClose(), SbOk);
    const std::vector<IoAccess> trace = IoTraceStop();
    EXPECT_FALSE(SbCardGetStatus().playing);
    EXPECT_FALSE(SbCardGetStatus().speakerOn);
    // Stopping early resets the DSP, writing 1 and then 0 to the reset port.
    EXPECT_EQ(WritesTo(trace, DspResetPort), (std::vector<uint8_t>{1, 0}));
    const std::vector<uint8_t> out = AudioFileBytes();
    // 0x80 is silence for unsigned 8-bit samples, so fewer than half a buffer of other bytes shows
    // the sound was cut short.
    EXPECT_LT(std::count_if(out.begin(), out.end(), [](uint8_t b) { return b != 0x80; }),
              SbBufferSize / 2);
}

TEST_F(DriverTest, JammedDspReportsEachCommandThatTimesOut) {
    SbSettings settings;
    ASSERT_EQ(SbInit(settings), 1);
    SbCardSetJammed(true);
    EXPECT_EQ(SbSpeaker(1), SbDspFailed);
    uint16_t rate = 11025;
    EXPECT_EQ(SbSetRate(rate), SbDspFailed);
    // Each timed-out command adds a line naming its byte in hex. SbSetRate reports only 0x40, so
    // it sends nothing more once that fails.
    EXPECT_EQ(SbTakeMessages(), "sb: dsp_command (D1) failed!\nsb: dsp_command (40) failed!\n");
}

TEST_F(DriverTest, ReopenGivesLaterSoundsAnEmptyDriver) {
    SbSettings settings;
    ASSERT_EQ(SbInit(settings), 1);
    for (int sound = 0; sound < 3; ++sound) {
        SCOPED_TRACE(sound);
        ASSERT_EQ(SbReopen(), 1);
        SbSetKeyCheck(&NoKeyUnlessStuck);
        PlaySample(Ramp(300));
        EXPECT_EQ(SbClose(), SbOk);
        // The card's byte count runs on across sounds, 300 more after each, so every reopened
        // driver plays its sound whole.
        EXPECT_EQ(SbCardGetStatus().bytesPlayed, 300u * (sound + 1));
    }
}

} // namespace
