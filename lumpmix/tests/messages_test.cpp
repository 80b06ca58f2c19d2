/*
 * Tests the message and memory helpers. Output filtered by verbosity goes to standard output,
 * warnings and framed errors go to standard error. Fatal errors exit with 251 and internal bugs
 * with 246, after registered clean-ups and an optional end hook. The allocation, resize, release
 * and bounded-move helpers are also checked. Tests whose code ends the process run in a child, and
 * the fixture resets run state around each test.
 */
#include "base/memory.h"
#include "base/messages.h"
#include "shell/banner.h"
#include "shell/shell.h"
#include "tests/run_program.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <vector>

namespace {

class MessagesTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetRun(); }
    void TearDown() override { ResetRun(); }
};

// Verbosity 0 hides Say output but not the framed error on stderr; exit code 251 marks a fatal
// error.
TEST_F(MessagesTest, FatalErrorIsFramedOnStandardErrorEvenAtVerbosityZero) {
    const ChildResult ended = RunInChild([] {
        SetVerbosity(0);
        Say(1, "hidden");
        FatalError("WAD %s is empty", "x.wad");
    });
    EXPECT_EQ(ended.exitCode, 251);
    EXPECT_EQ(ended.out, "");
    EXPECT_EQ(ended.err, "\nError: *** WAD x.wad is empty ***\n");
}

// Exit code 246 marks an internal bug, and the tag is printed between `***` marks.
TEST_F(MessagesTest, InternalBugNamesItsTagAndAsksForAReport) {
    const ChildResult ended = RunInChild([] { InternalBug("WadSk>"); });
    EXPECT_EQ(ended.exitCode, 246);
    EXPECT_EQ(ended.err, "\nBug: *** WadSk> ***\nPlease report that bug.\n");
}

// The unfinished progress line printed by Say(2) is still in the captured stdout, so the stream is
// flushed before the run ends. `%.8s` cuts the entry name to eight characters.
TEST_F(MessagesTest, ProgressLineIsFlushedBeforeTheErrorThatEndsIt) {
    const ChildResult ended = RunInChild([] {
        Say(2, "PWAD entry identification...");
        Warn("entry %.8s might be ignored by DOOM.", "ABCDEFGHIJ");
        FatalError("Can't read WAD");
    });
    EXPECT_EQ(ended.out, "PWAD entry identification...");
    EXPECT_EQ(ended.err, "Warning: ** entry ABCDEFGH might be ignored by DOOM. **\n"
                         "\nError: *** Can't read WAD ***\n");
}

TEST_F(MessagesTest, FatalEndsRunTheCleanUpsOnceEachThenTheEnd) {
    // Static counters are reachable from the captureless lambdas without captures.
    static int cleanups = 0;
    static int endedWith = 0;
    const ChildResult ended = RunInChild([] {
        const auto cleanup = [] { Print("cleanup %d;", ++cleanups); };
        AtFatalEnd(cleanup);
        AtFatalEnd(cleanup);
        // An installed end runs in place of the exit; it does not return here.
        SetFatalEnd([](int code) {
            endedWith = code;
            Print("end %d;", endedWith);
            std::fflush(stdout);
            std::_Exit(7);
        });
        InternalBug("Tst");
    });
    EXPECT_EQ(ended.exitCode, 7);
    // The same clean-up registered twice runs once, and the end hook then gets code 246.
    EXPECT_EQ(ended.out, "cleanup 1;end 246;");
    // Without an installed end, and when the end returns, the process exits.
    const ChildResult fatal = RunInChild([] {
        AtFatalEnd([] { Print("cleanup;"); });
        // An end hook that returns does not stop the exit: the process still ends with 251 after
        // the clean-up.
        SetFatalEnd([](int) {});
        FatalError("Bad");
    });
    EXPECT_EQ(fatal.exitCode, 251);
    EXPECT_EQ(fatal.out, "cleanup;");
}

TEST_F(MessagesTest, TrackedBlocksAreReleasedAllAtOnce) {
    // With tracking on, `MemReleaseAll` frees every block still held, including one moved by a
    // resize.
    MemTrackBlocks(true);
    void* kept = MemAlloc(100);
    void* grown = MemResize(MemAlloc(10), 100000);
    MemRelease(kept);
    MemReleaseAll(); // frees `grown`; the sanitizer build would report a double free or a leak
    MemTrackBlocks(false);
    (void)grown;
}

TEST_F(MessagesTest, SayFollowsTheVerbosityLevelAndPrintIgnoresIt) {
    const ChildResult ended = RunInChild([] {
        for (int level = 0; level <= 4; ++level) {
            SetVerbosity(level);
            Say(1, "1");
            Say(2, "2");
            Say(3, "3");
            Print("|");
        }
    });
    EXPECT_EQ(ended.exitCode, 0);
    // Say(n) prints only when verbosity is at least n: levels 0 to 4 give "", "1", "12", "123",
    // "123" before each bar.
    EXPECT_EQ(ended.out, "|1|12|123|123|");
    EXPECT_EQ(ended.err, "");
}

TEST_F(MessagesTest, VerbosityIsClampedToZeroToFour) {
    const std::pair<int, int> cases[] = {{2, 2}, {5, 4}, {-48, 0}, {0, 0}, {4, 4}, {72, 4}};
    for (const auto& [given, stored] : cases) {
        SetVerbosity(given);
        EXPECT_EQ(GetVerbosity(), stored) << given;
    }
}

// A size of 0 or below warns on both alloc and resize, yet each returns a block whose first byte
// can be written and survives the resize.
TEST_F(MessagesTest, AllocatingNothingWarnsAndGivesAUsableByte) {
    const ChildResult ended = RunInChild([] {
        for (std::int32_t size : {0, -5}) {
            auto* block = static_cast<unsigned char*>(MemAlloc(size));
            block[0] = 7;
            block = static_cast<unsigned char*>(MemResize(block, size));
            Print("%d", block[0]);
            MemRelease(block);
        }
    });
    EXPECT_EQ(ended.exitCode, 0);
    EXPECT_EQ(ended.out, "77");
    EXPECT_EQ(ended.err, "Warning: ** Attempt to allocate 0 bytes **\n"
                         "Warning: ** Attempt to allocate 0 bytes **\n"
                         "Warning: ** Attempt to allocate -5 bytes **\n"
                         "Warning: ** Attempt to allocate -5 bytes **\n");
}

TEST_F(MessagesTest, ResizeKeepsTheContents) {
    auto* block = static_cast<unsigned char*>(MemAlloc(16));
    for (int i = 0; i < 16; ++i) {
        block[i] = static_cast<unsigned char>(i);
    }
    // Growing and then shrinking keeps as many leading bytes as the smaller size.
    block = static_cast<unsigned char*>(MemResize(block, 100000));
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(block[i], i);
    }
    block = static_cast<unsigned char*>(MemResize(block, 4));
    EXPECT_EQ(block[3], 3);
    MemRelease(block);
}

#if !defined(__SANITIZE_ADDRESS__)
TEST_F(MessagesTest, RunningOutOfMemoryIsFatalWithTheSize) {
    const ChildResult ended = RunInChild([] {
        // Capping the address space at 256 MiB makes the 2147483647-byte request fail; the test is
        // left out of AddressSanitizer builds, whose shadow memory needs far more address space.
        const rlimit limit{256 << 20, 256 << 20};
        setrlimit(RLIMIT_AS, &limit);
        MemAlloc(0x7FFFFFFF);
    });
    EXPECT_EQ(ended.exitCode, 251);
    EXPECT_EQ(ended.err, "\nError: *** Out of memory (Needed 2147483647 bytes) ***\n");
}
#endif

// The largest allowed count, 65535, copies just that many bytes and leaves the next one alone; a
// count of 0 copies nothing.
TEST_F(MessagesTest, MemMoveCopiesUpTo65535BytesAscending) {
    std::vector<unsigned char> from(65536), to(65536, 0);
    for (std::size_t i = 0; i < from.size(); ++i) {
        from[i] = static_cast<unsigned char>(i * 7);
    }
    MemMove(to.data(), from.data(), 65535);
    EXPECT_EQ(std::memcmp(to.data(), from.data(), 65535), 0);
    EXPECT_EQ(to[65535], 0);
    MemMove(to.data(), from.data() + 1, 0);
    EXPECT_EQ(to[0], from[0]);

    // Closing a gap: the tail moves down over itself.
    unsigned char array[] = {0, 1, 2, 3, 4, 5, 6, 7};
    // The copy goes upward from the lowest address, so moving bytes down onto an overlapping range
    // gives the right result.
    MemMove(array + 2, array + 4, 4);
    const unsigned char closed[] = {0, 1, 4, 5, 6, 7, 6, 7};
    EXPECT_EQ(std::memcmp(array, closed, sizeof array), 0);
}

TEST_F(MessagesTest, MemMoveOutsideItsLimitsIsABug) {
    const std::pair<std::int32_t, std::string> cases[] = {{65536, "MovSup"}, {-1, "MovInf"}};
    for (const auto& [size, tag] : cases) {
        const ChildResult ended = RunInChild([size = size] {
            // The static 70000-byte buffer keeps the source and the destination in bounds.
            static unsigned char buffer[70000];
            MemMove(buffer, buffer + 1000, size);
        });
        EXPECT_EQ(ended.exitCode, 246);
        EXPECT_EQ(ended.err, "\nBug: *** " + tag + " ***\nPlease report that bug.\n");
    }
}

TEST_F(MessagesTest, ByteOrderCheckRefusesAnythingButLittleEndian) {
    // The value 0x24061968 is accepted. Its full byte reversal gets the big-endian message, and
    // any other order gets a message showing the bytes as stored.
    CheckByteOrder(0x24061968u); // returns
    const ChildResult big = RunInChild([] { CheckByteOrder(0x68190624u); });
    EXPECT_EQ(big.exitCode, 251);
    EXPECT_EQ(big.out, "Wrong processor architecture!\n");
    EXPECT_EQ(big.err,
              "\nError: *** Recompile Lumpmix for LITTLE_ENDIAN (68040 or SPARC or R6000) ***\n");
    const ChildResult other = RunInChild([] { CheckByteOrder(0x19682406u); });
    EXPECT_EQ(other.exitCode, 251);
    EXPECT_EQ(other.err, "\nError: *** Lumpmix needs a little-endian processor; this one stores "
                         "0x24061968 as 0x19682406 ***\n");
}

} // namespace
