/*
 * Runs the real binary's -diff command in temporary folders and checks its output and exit codes.
 * It expects 0 with "0 differences" when the executable matches, 1 with one line per changed
 * value, and 2 with a reason on standard error and nothing on standard output on trouble. Each
 * case writes an executable and a minimal WAD; the success test first saves the default patch with
 * -save, so a source to compare against exists.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell_helpers.h"
#include "test_files.h"

namespace {

// A stand-in executable of each release beside a WAD and its default patch
// (saved from the stand-in itself), the Imp's hit points then changed in the
// executable.
struct Release {
    // Each row pairs an executable size with the default patch name the program expects for it,
    // and with the thing table's offset and record size within that executable.
    std::size_t size;
    const char* defaultPatch;
    std::size_t thingOffset;
    std::size_t thingSize;
    std::size_t imp; // the Imp's thing index
    const char* impRecord;
};

const Release Releases[] = {
    {580391, "normal12.qvr", 570312, 88, 1, "thing 2 Imp"},
    {687001, "normal16.qvr", 650512, 92, 11, "thing 12 Imp"},
    {686921, "normal20.qvr", 650512, 92, 11, "thing 12 Imp"},
    {686993, "normal17.qvr", 650512, 92, 11, "thing 12 Imp"},
};

// Reads four bytes little-endian; the top byte goes through uint32_t so a value of 0x80 or more is
// not shifted into int's sign bit, and the cast back to int32_t yields the negative value.
std::int32_t Le32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                     static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

SplitRun Quandrel(const TempDir& dir, const std::vector<std::string>& args) {
    return RunSplit(QUANDREL_BINARY, args, dir.Path());
}

TEST(DiffCommand, ListsWhatChangedAndExitsAsDiff) {
    for (const Release& release : Releases) {
        SCOPED_TRACE(release.defaultPatch);
        TempDir dir;
        WriteStandInExe(dir.Path() / "doom.exe", release.size);
        WriteFileBytes(dir.Path() / "doom.wad", {'I', 'W', 'A', 'D'});
        ASSERT_EQ(Quandrel(dir, {"-save", release.defaultPatch}).exitCode, 0);

        // Nothing changed yet; only the comparison goes to standard output.
        SplitRun run = Quandrel(dir, {"-diff"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "0 differences\n");
        EXPECT_EQ(run.err, "");

        std::vector<std::uint8_t> exe = ReadFileBytes(dir.Path() / "doom.exe");
        WriteFileBytes(dir.Path() / "before.exe", exe);
        // Hit points sit 8 bytes into the Imp's record; for the second row that is 650512 + 11 ×
        // 92 + 8 = 651532. The writes below store 100 as 100, 0, 0, 0.
        const std::size_t hitPoints = release.thingOffset + release.imp * release.thingSize + 8;
        const std::int32_t old = Le32(exe, hitPoints);
        exe[hitPoints] = 100;
        exe[hitPoints + 1] = exe[hitPoints + 2] = exe[hitPoints + 3] = 0;
        WriteFileBytes(dir.Path() / "doom.exe", exe);
        const std::string line = std::string(release.impRecord) + ": hit points " +
                                 std::to_string(old) + " -> 100\n1 difference\n";

        // The defaults, the same patch by name, and the executable before.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"-diff"},
              {"-DIFF", release.defaultPatch},
              {"-diff", (dir.Path() / "before.exe").string()}}) {
            SCOPED_TRACE(args.back());
            run = Quandrel(dir, args);
            EXPECT_EQ(run.exitCode, 1) << run.err;
            EXPECT_EQ(run.out, line);
        }
        EXPECT_EQ(ReadFileBytes(dir.Path() / "doom.exe"), exe); // nothing written
    }
}

TEST(DiffCommand, TroubleSaysWhyAndExitsTwo) {
    TempDir dir;
    WriteStandInExe(dir.Path() / "doom.exe", 687001);
    WriteFileBytes(dir.Path() / "doom.wad", {'I', 'W', 'A', 'D'});
    WriteFileBytes(dir.Path() / "junk.qvr", {'J', 'U', 'N', 'K'});
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    };
    // A -save after -diff is rejected as a command rather than run, which the check that x.qvr
    // does not exist confirms.
    const Case cases[] = {
        {{"-diff"}, "quandrel -save normal16.qvr"}, // no default patch: how to make it
        {{"-diff", "missing.qvr"}, "Cannot read missing.qvr: No such file or directory!"},
        {{"-diff", "junk.qvr"}, "This is not a Quandrel patch file!"},
        {{"-diff", "junk.qvr", "-save", "x.qvr"}, "Cannot parse command \"-save\"!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const SplitRun run = Quandrel(dir, c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "x.qvr"));

    // A game that cannot be found is trouble too, with start-up's messages.
    TempDir empty;
    const SplitRun run = Quandrel(empty, {"-diff"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("Cannot find a Doom exe file!"), std::string::npos) << run.err;
}

} // namespace
