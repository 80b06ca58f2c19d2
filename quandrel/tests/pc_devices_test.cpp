// The emulated PC devices under the sound driver: memory, DMA controller,
// interrupt controllers and the "BLASTER" variable.

#include "platform/pc/audio_out.h"
#include "platform/pc/blaster_env.h"
#include "platform/pc/conv_memory.h"
#include "platform/pc/cpu_interrupts.h"
#include "platform/pc/dma_controller.h"
#include "platform/pc/io_ports.h"
#include "platform/pc/pc_machine.h"
#include "platform/pc/pic_controller.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Each test starts from a freshly reset machine and resets it again afterwards, so allocations,
// channel programming, masks and vectors never carry over into the next test.
class PcDevices : public testing::Test {
  protected:
    void SetUp() override { PcReset(); }
    void TearDown() override { PcReset(); }
};

TEST_F(PcDevices, MemoryIsAllocatedFirstFitAndFreedBlocksJoin) {
    const auto a = ConvAlloc(100);
    const auto b = ConvAlloc(16);
    const auto c = ConvAlloc(1);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->segment, ConvDefaultFirstSegment);
    EXPECT_EQ(b->segment, a->segment + 7); // 100 bytes take 7 paragraphs
    EXPECT_EQ(c->segment, b->segment + 1);
    ConvFree(*a);
    ConvFree(*b);
    // a took 7 paragraphs and b took 1, so freeing both leaves 8 joined paragraphs, exactly the
    // 128 bytes asked for here; first fit must reuse that hole at a's segment.
    const auto d = ConvAlloc(128); // fits in the joined space of a and b
    ASSERT_TRUE(d);
    EXPECT_EQ(d->segment, a->segment);
    // Everything from the paragraph after c up to ConvTopSegment is expected to be one free block,
    // since d sits below c; one byte more than that must fail and the exact size must succeed.
    const uint32_t free = (uint32_t{ConvTopSegment} - c->segment - 1) * 16;
    EXPECT_FALSE(ConvAlloc(free + 1));
    EXPECT_TRUE(ConvAlloc(free));
}

TEST_F(PcDevices, MemoryOutsideTheMegabyteIsNeverHandedOut) {
    // 0xFFFF0 plus 16 ends exactly at the 1 MB boundary, so one byte more is refused; a start past
    // the boundary is refused even for zero bytes, and so is an address near the 32-bit limit
    // whose end would wrap around.
    EXPECT_EQ(ConvBytes(0xFFFF0, 16).size(), 16u);
    EXPECT_TRUE(ConvBytes(0xFFFF0, 17).empty());
    EXPECT_TRUE(ConvBytes(0x100001, 0).empty());
    EXPECT_TRUE(ConvBytes(0xFFFFFFFF, 2).empty());
}

// Programs channel 1 for a memory-to-device transfer as a driver does.
void ProgramChannel1(uint32_t physical, uint16_t count, uint8_t mode = 0x49) {
    // Masks channel 1 (bit 2 plus the channel number) while it is reprogrammed, then clears the
    // byte flip-flop so the address and count below go in low byte first.
    IoWrite(0x0A, 5);
    IoWrite(0x0C, 0);
    // 0x49 is single-transfer mode with a read transfer, memory to device, on channel 1; the page
    // register takes address bits 16 to 23.
    IoWrite(0x0B, mode);
    IoWrite(0x83, static_cast<uint8_t>(physical >> 16));
    IoWrite(0x02, static_cast<uint8_t>(physical));
    IoWrite(0x02, static_cast<uint8_t>(physical >> 8));
    // The count register holds one less than the number of bytes to move.
    IoWrite(0x03, static_cast<uint8_t>(count));
    IoWrite(0x03, static_cast<uint8_t>(count >> 8));
    // Writing 1 clears channel 1's mask, so transfers can start only once every register is set.
    IoWrite(0x0A, 1);
}

TEST_F(PcDevices, DmaReadsCountPlusOneBytesThenMasksItself) {
    const std::span<uint8_t> memory = ConvBytes(0x30000, 8);
    for (size_t i = 0; i < memory.size(); ++i) {
        memory[i] = static_cast<uint8_t>(i + 1);
    }
    ProgramChannel1(0x30000, 3);
    std::array<uint8_t, 8> got{};
    // A count of 3 moves 4 bytes even though got has room for 8; the rest of got stays zero.
    EXPECT_EQ(DmaDeviceRead(1, got), 4u);
    EXPECT_EQ(got, (std::array<uint8_t, 8>{1, 2, 3, 4, 0, 0, 0, 0}));
    EXPECT_EQ(DmaDeviceRead(1, got), 0u) << "terminal count masks the channel";
    // Bit 1 of the status register at port 0x08 is channel 1's terminal count flag.
    EXPECT_EQ(IoRead(0x08) & 2, 2) << "status shows the terminal count";
}

TEST_F(PcDevices, DmaAddressWrapsInsideItsPage) {
    // The byte at 0x30000 is a decoy: after 0x2FFFF the channel keeps page 2 and its 16-bit
    // address wraps to 0, so the second byte comes from 0x20000.
    ConvBytes(0x2FFFF, 1)[0] = 0xAB;
    ConvBytes(0x20000, 1)[0] = 0xCD;
    ConvBytes(0x30000, 1)[0] = 0xEE;
    ProgramChannel1(0x2FFFF, 1);
    std::array<uint8_t, 2> got{};
    EXPECT_EQ(DmaDeviceRead(1, got), 2u);
    EXPECT_EQ(got, (std::array<uint8_t, 2>{0xAB, 0xCD}));
}

TEST_F(PcDevices, DmaMovesNothingMaskedOrInTheOtherDirection) {
    std::array<uint8_t, 4> got{};
    // Mode 0x45 differs from 0x49 only in its direction bits, so a device read finds nothing to
    // take.
    ProgramChannel1(0x30000, 3, 0x45); // device to memory
    EXPECT_EQ(DmaDeviceRead(1, got), 0u);
    ProgramChannel1(0x30000, 3);
    // Re-masking a fully set-up channel 1 must stop it; channel 2 was never programmed, and
    // channel 7 belongs to the second controller.
    IoWrite(0x0A, 5);
    EXPECT_EQ(DmaDeviceRead(1, got), 0u);
    EXPECT_EQ(DmaDeviceRead(2, got), 0u);
    EXPECT_EQ(DmaDeviceRead(7, got), 0u);
}

// Lines in the order their handlers ran; each instantiation of RecordingHandler records its own
// line number.
std::vector<int> taken;
template <int Line>
void RecordingHandler() {
    taken.push_back(Line);
    // A non-specific end of interrupt to the master, and for slave lines to the slave as well,
    // clears the in-service bit so the next pending line can be delivered.
    IoWrite(0x20, 0x20);
    if (Line >= 8) {
        IoWrite(0xA0, 0x20);
    }
}

TEST_F(PcDevices, InterruptsArriveByMaskPriorityAndEndOfInterrupt) {
    taken.clear();
    IvtSet(0x0D, &RecordingHandler<5>);
    IvtSet(0x0F, &RecordingHandler<7>);
    IvtSet(0x72, &RecordingHandler<10>);
    IoWrite(0x21, 0xB8); // 5 and 7 masked, as the BIOS leaves them
    IoWrite(0xA1, 0xFF);
    // With interrupts disabled, raised lines stay pending instead of running their handlers.
    CpuDisableInterrupts();
    PicRaise(7);
    PicRaise(5);
    PicRaise(10);
    EXPECT_TRUE(taken.empty());
    CpuEnableInterrupts();
    EXPECT_TRUE(taken.empty()) << "masked lines wait";
    IoWrite(0xA1, 0xFB);
    IoWrite(0x21, 0x18); // unmask 5 and 7
    EXPECT_EQ(taken, (std::vector<int>{10, 5, 7})) << "slave line 10 rides on master line 2";
}

TEST_F(PcDevices, AHaltWaitsAsTheProgramSaysThenTheDevicesAdvance) {
    // Static so the lambda below can reach it without a capture; reset because it keeps its value
    // between runs.
    static int waits = 0;
    waits = 0;
    PcSetHaltWait([] { ++waits; });
    PcHalt();
    PcHalt();
    EXPECT_EQ(waits, 2);
    PcSetHaltWait(nullptr);
    PcHalt();
    EXPECT_EQ(waits, 2) << "back to the timer tick";
}

TEST_F(PcDevices, TheNullOutputHoldsWhatWasQueuedUntilCleared) {
    // The null output keeps queued bytes without playing them, so two 100-byte blocks leave 200
    // pending.
    AudioOutUseNull(true);
    ASSERT_TRUE(AudioOutOpen(11025));
    EXPECT_EQ(AudioOutRate(), 11025);
    const std::array<uint8_t, 100> samples{};
    AudioOutQueue(samples);
    AudioOutQueue(samples);
    EXPECT_EQ(AudioOutPending(), 200u);
    AudioOutClear();
    EXPECT_EQ(AudioOutPending(), 0u);
    AudioOutClose();
    EXPECT_FALSE(AudioOutIsOpen());
    AudioOutUseNull(false);
}

TEST_F(PcDevices, BlasterSettingsAreReadLetterByLetter) {
    struct Case {
        const char* text;
        std::vector<std::pair<char, uint32_t>> settings;
    };
    const Case cases[] = {
        {"A220 I5 D1 H5 P330 T6", {{'A', 0x220}, {'I', 5}, {'D', 1}}},
        {"a2A0 i10 d3", {{'A', 0x2A0}, {'I', 10}, {'D', 3}}},
        {"A22D1", {{'A', 0x22D1}}}, // hex digits belong to the address
        {"T6A I7", {{'I', 7}}},
        {"D 1", {{'D', 1}}},
        {"", {}},
        {"AFFFFFFFFFF", {{'A', 0xFFFFFFFF}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::pair<char, uint32_t>> got;
        for (const BlasterSetting& s : BlasterParse(c.text)) {
            got.emplace_back(s.letter, s.value);
        }
        EXPECT_EQ(got, c.settings);
    }
}

} // namespace
