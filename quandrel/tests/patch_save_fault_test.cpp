// Saving a patch ("quandrel -save") under the faults of a user's disk: the
// program killed at every point of the save, and a file system that fills
// up. After each the patch is as before (no file, or the old one) or as
// after (the new one, with the old one's permission bits), never in between.
// Loading one ("quandrel -load") killed at every point leaves the executable
// with its old tables or the new ones, never a mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "shell_helpers.h"
#include "test_files.h"
#include "testing/child_process.h"
#include "testing/disk_faults.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t Doom1666Size = 687001;
constexpr std::size_t PatchSize = 66874; // a Doom 1.666 patch

struct Save {
    const char* what;
    std::string input; // the answer to "Overwrite?"
    bool replacing;    // an old patch of that name is there
};

const Save Saves[] = {
    {"a new patch", "", false},
    {"replacing a patch", "y", true},
};

// A game directory: a stand-in Doom 1.666 executable, a WAD, and perhaps an
// old patch p.qvr with permission bits of its own.
Files Game(bool withOldPatch) {
    FileState exe{std::vector<std::uint8_t>(Doom1666Size), fs::perms(0644)};
    for (std::size_t i = 0; i < Doom1666Size; ++i) {
        exe.bytes[i] = StandInByte(i);
    }
    Files files{{"doom.exe", exe}, {"doom.wad", FileState{{'I', 'W', 'A', 'D'}, fs::perms(0644)}}};
    if (withOldPatch) {
        files["p.qvr"] = FileState{std::vector<std::uint8_t>(100, 0x42), fs::perms(0640)};
    }
    return files;
}

// Files beside `name` that begin with it: a half-written new file may stay
// behind under a name of its own.
void ForgetNewFilesOf(Files& files, const std::string& name) {
    std::erase_if(files, [&](const auto& file) {
        return file.first.rfind(name, 0) == 0 && file.first != name;
    });
}

class PatchSaveFaultTest : public ::testing::Test {
  protected:
    ChildResult Run(const fs::path& where, const std::string& input, const FaultPlan& plan = {},
                    const char* option = "-save") {
        ChildRequest request;
        request.argv = {QUANDREL_BINARY, option, "p.qvr"};
        request.workDir = where.string();
        request.input = input;
        request.env = FaultEnvironment(plan);
        return RunChild(request);
    }

    // The save run whole once: the calls it makes and the files after it.
    std::vector<FileCall> Rehearse(const Save& save, Files& after) {
        const fs::path where = dir.Path() / "rehearsal";
        PutBack(where, Game(save.replacing));
        const fs::path log = dir.Path() / "calls.log";
        fs::remove(log);
        const ChildResult done = Run(where, save.input, {log.string()});
        EXPECT_EQ(done.exitCode, 0) << done.out << done.err;
        after = Snapshot(where);
        EXPECT_EQ(after["p.qvr"].bytes.size(), PatchSize);
        // A replaced patch keeps its permission bits.
        if (save.replacing) {
            EXPECT_EQ(after["p.qvr"].perms, fs::perms(0640));
        }
        return ReadFileCalls(log);
    }

    // The game with p.qvr a patch that changes the first table and the last:
    // saved from the game, then altered in its things and in the letters of
    // its text block.
    Files GameWithAlteredPatch() {
        const fs::path make = dir.Path() / "make";
        PutBack(make, Game(false));
        EXPECT_EQ(Run(make, "").exitCode, 0);
        Files game = Game(false);
        std::vector<std::uint8_t>& patch = game["p.qvr"].bytes;
        patch = Snapshot(make)["p.qvr"].bytes;
        EXPECT_EQ(patch.size(), PatchSize);
        for (std::size_t i = 200; i < 216 && i < patch.size(); ++i) {
            patch[i] ^= 0x5A;
        }
        for (std::size_t i = patch.size() - std::min<std::size_t>(64, patch.size());
             i < patch.size(); ++i) {
            patch[i] = patch[i] != 0 ? 'X' : 0;
        }
        return game;
    }

    static void ExpectNoSpaceMessage(const ChildResult& result) {
        EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
        EXPECT_NE(result.out.find("Cannot write patch file p.qvr: No space left on device!"),
                  std::string::npos)
            << result.out;
    }

    TempDir dir;
};

TEST_F(PatchSaveFaultTest, KilledAtAnyPointThePatchIsTheOldOrTheNewOne) {
    for (const Save& save : Saves) {
        SCOPED_TRACE(save.what);
        const Files before = Game(save.replacing);
        Files after;
        const std::vector<FileCall> calls = Rehearse(save, after);
        ASSERT_FALSE(calls.empty()) << "the fault library saw no call";
        const fs::path where = dir.Path() / "killed";
        for (const long point : FaultPoints(calls, "", {}, false)) {
            SCOPED_TRACE("killed before " + Describe(calls[static_cast<std::size_t>(point - 1)]));
            PutBack(where, before);
            const ChildResult killed = Run(where, save.input, {"", point});
            ASSERT_EQ(killed.exitCode, KilledExitCode) << killed.out << killed.err;
            Files now = Snapshot(where);
            ForgetNewFilesOf(now, "p.qvr");
            const bool done = Differences(after, now).empty();
            EXPECT_TRUE(done || Differences(before, now).empty())
                << "neither as before (" << Differences(before, now) << ") nor as after ("
                << Differences(after, now) << ")";
            // The next save goes through and leaves nothing else behind.
            const ChildResult again = Run(where, fs::exists(where / "p.qvr") ? "y" : "");
            EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
            EXPECT_EQ(Differences(after, Snapshot(where)), "");
        }
    }
}

TEST_F(PatchSaveFaultTest, AFullFileSystemFailsTheSaveAndKeepsTheFiles) {
    for (const Save& save : Saves) {
        SCOPED_TRACE(save.what);
        const Files before = Game(save.replacing);
        ScratchFileSystem disk(TotalSize(before) + 2 * PatchSize + (1 << 20));
        if (!disk.Mounted()) {
            GTEST_SKIP() << "no file system of its own here (mount: " << disk.Refusal()
                         << "); the fault library's full disk stands in for it";
        }
        std::cout << "[ disk ] saving " << save.what << " on a full tmpfs mounted for the test\n";
        const fs::path where = disk.Directory();
        for (const long long free : {0LL, 16384LL, 49152LL}) {
            SCOPED_TRACE(std::to_string(free) + " bytes free");
            PutBack(where, before);
            disk.LeaveFree(free);
            const ChildResult failed = Run(where, save.input);
            ExpectNoSpaceMessage(failed);
            EXPECT_EQ(Differences(before, Snapshot(where)), "");
        }
    }
}

TEST_F(PatchSaveFaultTest, AWriteFailingForSpaceFailsTheSaveAndKeepsTheFiles) {
    std::cout << "[ disk ] a full disk through the fault library\n";
    for (const Save& save : Saves) {
        SCOPED_TRACE(save.what);
        const Files before = Game(save.replacing);
        Files after;
        const std::vector<FileCall> calls = Rehearse(save, after);
        const std::vector<long> points = FaultPoints(calls, "", {}, true);
        ASSERT_FALSE(points.empty()) << "the save needs no new space";
        const fs::path where = dir.Path() / "full";
        for (const long point : points) {
            SCOPED_TRACE("the disk full from " +
                         Describe(calls[static_cast<std::size_t>(point - 1)]));
            PutBack(where, before);
            const ChildResult failed = Run(where, save.input, {"", 0, point});
            ExpectNoSpaceMessage(failed);
            EXPECT_EQ(Differences(before, Snapshot(where)), "");
        }
    }
}

TEST_F(PatchSaveFaultTest, KilledWhileLoadingThePatchTheExecutableHasTheOldOrTheNewTables) {
    const Files before = GameWithAlteredPatch();
    const fs::path rehearsal = dir.Path() / "rehearsal";
    PutBack(rehearsal, before);
    const fs::path log = dir.Path() / "load-calls.log";
    const ChildResult loaded = Run(rehearsal, "", {log.string()}, "-load");
    ASSERT_EQ(loaded.exitCode, 0) << loaded.out << loaded.err;
    const Files after = Snapshot(rehearsal);
    ASSERT_NE(after.at("doom.exe").bytes, before.at("doom.exe").bytes);
    EXPECT_EQ(after.at("doom.exe").perms, fs::perms(0644));
    const std::vector<FileCall> calls = ReadFileCalls(log);
    ASSERT_FALSE(calls.empty()) << "the fault library saw no call";

    const fs::path where = dir.Path() / "killed";
    for (const long point : FaultPoints(calls, "", {}, false)) {
        SCOPED_TRACE("killed before " + Describe(calls[static_cast<std::size_t>(point - 1)]));
        PutBack(where, before);
        const ChildResult killed = Run(where, "", {"", point}, "-load");
        ASSERT_EQ(killed.exitCode, KilledExitCode) << killed.out << killed.err;
        Files now = Snapshot(where);
        ForgetNewFilesOf(now, "doom.exe");
        EXPECT_TRUE(Differences(after, now).empty() || Differences(before, now).empty())
            << "neither as before (" << Differences(before, now) << ") nor as after ("
            << Differences(after, now) << ")";
    }
}

// An executable with a second name (a hard link) is written where it is, so
// that both names see the new tables. Killed at any point of "-load", the
// next start finds under both names the old tables or completes the new ones
// from the journal the write left.
TEST_F(PatchSaveFaultTest, KilledWhileLoadingIntoAnExecutableWithTwoNamesBothSeeOldOrNew) {
    const Files before = GameWithAlteredPatch();
    const auto withSecondName = [&](const fs::path& where) {
        PutBack(where, before);
        fs::create_hard_link(where / "doom.exe", where / "other.exe");
    };
    const fs::path rehearsal = dir.Path() / "linked-rehearsal";
    withSecondName(rehearsal);
    const fs::path log = dir.Path() / "linked-calls.log";
    const ChildResult loaded = Run(rehearsal, "", {log.string()}, "-load");
    ASSERT_EQ(loaded.exitCode, 0) << loaded.out << loaded.err;
    const Files after = Snapshot(rehearsal);
    ASSERT_NE(after.at("doom.exe").bytes, before.at("doom.exe").bytes);
    EXPECT_TRUE(after.at("other.exe") == after.at("doom.exe"));
    EXPECT_TRUE(fs::equivalent(rehearsal / "doom.exe", rehearsal / "other.exe"));
    EXPECT_EQ(after.size(), before.size() + 1) << "nothing left beside them";
    const std::vector<FileCall> calls = ReadFileCalls(log);
    ASSERT_FALSE(calls.empty()) << "the fault library saw no call";

    const fs::path where = dir.Path() / "linked-killed";
    for (const long point : FaultPoints(calls, "", {}, false)) {
        SCOPED_TRACE("killed before " + Describe(calls[static_cast<std::size_t>(point - 1)]));
        withSecondName(where);
        const ChildResult killed = Run(where, "", {"", point}, "-load");
        ASSERT_EQ(killed.exitCode, KilledExitCode) << killed.out << killed.err;
        // The next start (a save whose overwrite is declined) completes it.
        const ChildResult next = Run(where, "n");
        EXPECT_EQ(next.exitCode, 1) << next.out << next.err;
        Files now = Snapshot(where);
        ForgetNewFilesOf(now, "doom.exe");
        EXPECT_TRUE(now.at("other.exe") == now.at("doom.exe"));
        EXPECT_TRUE(fs::equivalent(where / "doom.exe", where / "other.exe"));
        EXPECT_TRUE(now.at("doom.exe") == after.at("doom.exe") ||
                    now.at("doom.exe") == before.at("doom.exe"))
            << "neither the old tables nor the new ones";
        EXPECT_FALSE(fs::exists(where / "doom.exe.quandrel-journal"));
    }
}

// Another program replaced the executable after "-load" had read it (here
// while "-save" before it waits for its answer): "-load" asks before
// overwriting that program's file, and keeps it unless told yes.
TEST_F(PatchSaveFaultTest, LoadAsksBeforeOverwritingAnExecutableChangedOnDisk) {
    Files game = GameWithAlteredPatch();
    game["old.qvr"] = FileState{std::vector<std::uint8_t>(100, 0x42), fs::perms(0644)};
    // The other program's executable: another first byte.
    FileState other = game.at("doom.exe");
    other.bytes[0] ^= 0xFF;
    // What loading the patch into that file gives.
    const fs::path rehearsal = dir.Path() / "changed-rehearsal";
    Files loadedInto = game;
    loadedInto["doom.exe"] = other;
    PutBack(rehearsal, loadedInto);
    ASSERT_EQ(Run(rehearsal, "", {}, "-load").exitCode, 0);
    const FileState written = Snapshot(rehearsal).at("doom.exe");
    ASSERT_NE(written.bytes, other.bytes);

    for (const char answer : {'n', 'y'}) {
        SCOPED_TRACE(std::string("answered ") + answer);
        const fs::path where = dir.Path() / (std::string("changed-") + answer);
        PutBack(where, game);
        const fs::path out = where / "out.txt";
        std::FILE* keys = ::popen(("cd '" + where.string() + "' && exec " + QUANDREL_BINARY +
                                   " -save old.qvr -load p.qvr > out.txt 2>&1")
                                      .c_str(),
                                  "w");
        ASSERT_NE(keys, nullptr);
        const auto asked = [&](const std::string& question) {
            return WaitFor([&] { return ReadFile(out).find(question) != std::string::npos; });
        };
        EXPECT_TRUE(asked("File exists!  Overwrite?")) << ReadFile(out);
        WriteFileBytes(where / "doom.exe.other", other.bytes);
        fs::rename(where / "doom.exe.other", where / "doom.exe");
        std::fputc('y', keys);
        std::fflush(keys);
        EXPECT_TRUE(asked("doom.exe changed on disk!  Overwrite?")) << ReadFile(out);
        std::fputc(answer, keys);
        const int status = ::pclose(keys);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), answer == 'y' ? 0 : 1) << ReadFile(out);
        EXPECT_EQ(Snapshot(where).at("doom.exe").bytes,
                  answer == 'y' ? written.bytes : other.bytes);
        if (answer == 'n') {
            EXPECT_NE(ReadFile(out).find("Write canceled."), std::string::npos) << ReadFile(out);
        }
    }
}

} // namespace
