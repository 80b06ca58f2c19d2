// The commands that write files under the faults of a user's disk: the
// process killed at points across its run, and a file system that fills up.
// After a kill the target reads as before or as after, never in between; a
// command that failed for space says why and leaves every file as it was.
#include "testing/child_process.h"
#include "testing/disk_faults.h"
#include "testing/temp_dir.h"
#include "tests/freedoom_fixtures.h"
#include "tests/in_place_commands.h"
#include "tests/wad_builder.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// A command that writes files, and the files it starts from.
struct Writing {
    std::string what;
    Files start;
    std::vector<std::string> args;
    std::string target; // the file changed in place, if any
};

const std::string NoSpace = "No space left on device";

// The time stamp PutBack gives every file.
constexpr long OldTime = 1000000000;

long ModificationTime(const fs::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_mtime) : -1;
}

// The WAD as it was: its original bytes unchanged, perhaps followed by bytes
// that its directory does not point at.
bool ReadsAsBefore(const Bytes& now, const Bytes& before) {
    return now.size() >= before.size() && std::equal(before.begin(), before.end(), now.begin());
}

// A killed command may leave a new file behind under the hidden name it was
// being written under; the files without those.
Files WithoutLeftovers(Files files) {
    std::erase_if(files, [](const auto& file) { return file.first.front() == '.'; });
    return files;
}

// The new space a command takes: what its files grew by.
long long Growth(const Files& before, const Files& after) {
    long long grown = 0;
    for (const auto& [name, file] : after) {
        const auto old = before.find(name);
        const auto oldSize = old == before.end() ? 0 : old->second.bytes.size();
        grown += std::max(0LL, static_cast<long long>(file.bytes.size()) -
                                   static_cast<long long>(oldSize));
    }
    return grown;
}

// The offsets of a changed WAD worth stopping at: the header, a third and two
// thirds into the new data, the restoration record, the directory's first
// entry and its middle.
std::vector<long long> Marks(const Bytes& before, const Bytes& after) {
    const long long start = (static_cast<long long>(before.size()) + 15) / 16 * 16;
    const long long count = GetInt32(after, 4);
    const long long directory = GetInt32(after, 8);
    const long long record = directory - 80;
    return {4,         start + (record - start) / 3, start + 2 * (record - start) / 3, record,
            directory, directory + count / 2 * 16};
}

// The offsets worth stopping a command at in the file it changes in place.
std::vector<long long> MarksOf(const Writing& command, const Files& after) {
    if (command.target.empty()) {
        return {};
    }
    return Marks(command.start.at(command.target).bytes, after.at(command.target).bytes);
}

class DiskFaultTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { game = new Files(SmallGameFiles()); }
    static void TearDownTestSuite() { delete game; }

    static const Bytes& Before(const InPlaceCommand& command) {
        return game->at(command.target).bytes;
    }

    ChildResult Run(const fs::path& where, const std::vector<std::string>& args,
                    const FaultPlan& plan = {}) {
        ChildRequest request;
        request.argv = {LUMPMIX_BINARY};
        request.argv.insert(request.argv.end(), args.begin(), args.end());
        request.workDir = where.string();
        request.env = FaultEnvironment(plan);
        request.env.emplace_back("DOOMWADDIR", where.string());
        return RunChild(request);
    }

    // A command run whole once on these files: the calls it makes and the
    // files after it.
    std::vector<FileCall> Rehearse(const Files& start, const std::vector<std::string>& args,
                                   Files& after) {
        const fs::path where = dir.Path() / "rehearsal";
        PutBack(where, start);
        const fs::path log = dir.Path() / "calls.log";
        fs::remove(log);
        const ChildResult done = Run(where, args, {log.string()});
        EXPECT_EQ(done.exitCode, 0) << done.err;
        after = Snapshot(where);
        return ReadFileCalls(log);
    }

    std::vector<FileCall> Rehearse(const InPlaceCommand& command, Files& after) {
        return Rehearse(*game, command.args, after);
    }

    // A merged main WAD whose PWAD is gone, which -restor writes back out.
    Files MergedWithoutPwad() {
        Files merged;
        Rehearse(MergeCommand, merged);
        merged.erase("MONSTER.WAD");
        return merged;
    }

    // Every command that writes a file, with the files it starts from.
    std::vector<Writing> WritingCommands() {
        std::vector<Writing> commands;
        for (const InPlaceCommand& command : InPlaceCommands) {
            commands.push_back({command.what, *game, command.args, command.target});
        }
        commands.push_back({"-add", *game, {"-add", "MONSTER.WAD", "NEW.WAD"}, ""});
        commands.push_back({"-restor", MergedWithoutPwad(), {"-restor"}, ""});
        return commands;
    }

    // The files after a command that was stopped: the target reads as
    // before, or is exactly as after; every other file is as it was and none
    // was added. Tells whether the target is as after.
    bool ExpectBeforeOrAfter(const fs::path& where, const InPlaceCommand& command,
                             const Files& after) {
        Files now = Snapshot(where);
        const Bytes target = now[command.target].bytes;
        const bool done = target == after.at(command.target).bytes;
        EXPECT_TRUE(done || ReadsAsBefore(target, Before(command)))
            << command.target << " is neither as before nor as after";
        now[command.target].bytes = Before(command);
        EXPECT_EQ(Differences(*game, now), "");
        return done;
    }

    // As after, -restor gives back the original byte for byte.
    void ExpectRestored(const fs::path& where, const InPlaceCommand& command) {
        const ChildResult restore = Run(where, {"-restor", command.target});
        EXPECT_EQ(restore.exitCode, 0) << restore.err;
        EXPECT_EQ(ReadFileBytes(where / command.target), Before(command));
    }

    // As before with bytes appended, the WAD neither restores nor breaks:
    // -restor refuses, and the same command then succeeds and is undone to
    // exactly that file.
    void ExpectUsableAsBefore(const fs::path& where, const InPlaceCommand& command) {
        const Bytes stopped = ReadFileBytes(where / command.target);
        const ChildResult restore = Run(where, {"-restor", command.target});
        EXPECT_EQ(restore.exitCode, 251) << restore.err;
        EXPECT_NE(restore.err.find("Not a modified WAD"), std::string::npos) << restore.err;
        EXPECT_EQ(ReadFileBytes(where / command.target), stopped);
        const ChildResult again = Run(where, command.args);
        EXPECT_EQ(again.exitCode, 0) << again.err;
        const ChildResult undo = Run(where, {"-restor", command.target});
        EXPECT_EQ(undo.exitCode, 0) << undo.err;
        EXPECT_EQ(ReadFileBytes(where / command.target), stopped);
    }

    // A failure on a full disk: exit 251 with the reason, and the files
    // exactly as before (a target grown for the change is cut back, a new
    // file is not left behind).
    static void ExpectRefusedForSpace(const ChildResult& result, const fs::path& where,
                                      const Files& before) {
        EXPECT_EQ(result.exitCode, 251) << result.out << result.err;
        EXPECT_NE(result.err.find("\nError: *** "), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(NoSpace), std::string::npos) << result.err;
        EXPECT_EQ(Differences(before, Snapshot(where)), "");
    }

    static Files* game;
    TempDir dir;
};

Files* DiskFaultTest::game = nullptr;

TEST_F(DiskFaultTest, KilledAtAnyPointTheTargetIsAsBeforeOrAsAfter) {
    for (const InPlaceCommand& command : InPlaceCommands) {
        SCOPED_TRACE(command.what);
        Files after;
        const std::vector<FileCall> calls = Rehearse(command, after);
        ASSERT_FALSE(calls.empty()) << "the fault library saw no call";
        const std::vector<long long> marks = Marks(Before(command), after.at(command.target).bytes);
        const fs::path where = dir.Path() / "killed";
        const fs::path lastStopped = dir.Path() / "stopped";
        for (const long point : FaultPoints(calls, command.target, marks, false)) {
            SCOPED_TRACE("killed before " + Describe(calls[static_cast<std::size_t>(point - 1)]));
            PutBack(where, *game);
            const ChildResult killed = Run(where, command.args, {"", point});
            ASSERT_EQ(killed.exitCode, KilledExitCode) << killed.out << killed.err;
            if (ExpectBeforeOrAfter(where, command, after)) {
                ExpectRestored(where, command);
            } else {
                fs::remove_all(lastStopped);
                fs::rename(where, lastStopped);
            }
        }
        // The latest stop before the switch, with the most bytes appended.
        ASSERT_TRUE(fs::exists(lastStopped));
        ExpectUsableAsBefore(lastStopped, command);
    }
}

TEST_F(DiskFaultTest, KilledAtAnyPointOfARestoreNothingIsLost) {
    const InPlaceCommand& merge = MergeCommand;
    const Files merged = MergedWithoutPwad();
    Files restored;
    const std::vector<FileCall> calls = Rehearse(merged, {"-restor"}, restored);
    ASSERT_EQ(Differences(*game, restored), "");
    const fs::path where = dir.Path() / "killed";
    for (const long point : FaultPoints(calls, "", {}, false)) {
        SCOPED_TRACE("killed before " + Describe(calls[static_cast<std::size_t>(point - 1)]));
        PutBack(where, merged);
        const ChildResult killed = Run(where, {"-restor"}, {"", point});
        ASSERT_EQ(killed.exitCode, KilledExitCode) << killed.out << killed.err;
        Files now = WithoutLeftovers(Snapshot(where));
        // The PWAD, once there, is whole.
        if (now.count("MONSTER.WAD") != 0) {
            EXPECT_TRUE(now["MONSTER.WAD"] == game->at("MONSTER.WAD")) << "MONSTER.WAD is cut";
        }
        // Stopped between its two steps, the restore leaves the original WAD
        // with the appended part still behind it.
        if (ReadsAsBefore(now["DOOM.WAD"].bytes, Before(merge))) {
            now["DOOM.WAD"].bytes = Before(merge);
            EXPECT_EQ(Differences(restored, now), "");
            continue;
        }
        EXPECT_TRUE(now["DOOM.WAD"] == merged.at("DOOM.WAD"))
            << "DOOM.WAD is neither merged nor as before";
        const ChildResult again = Run(where, {"-restor"});
        EXPECT_EQ(again.exitCode, 0) << again.err;
        EXPECT_EQ(Differences(restored, WithoutLeftovers(Snapshot(where))), "");
    }
}

TEST_F(DiskFaultTest, AnInterruptAtAnyPointEndsTheCommandAndKeepsTheFiles) {
    const std::pair<int, std::string> signals[] = {
        {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
    for (const Writing& command : WritingCommands()) {
        SCOPED_TRACE(command.what);
        Files after;
        const std::vector<FileCall> calls = Rehearse(command.start, command.args, after);
        const std::vector<long long> marks = MarksOf(command, after);
        const fs::path where = dir.Path() / "interrupted";
        int stopped = 0;
        std::size_t turn = 0;
        for (const long point : FaultPoints(calls, command.target, marks, false)) {
            const auto& [signal, name] = signals[turn++ % std::size(signals)];
            SCOPED_TRACE(name + " before " + Describe(calls[static_cast<std::size_t>(point - 1)]));
            PutBack(where, command.start);
            const ChildResult ended = Run(where, command.args, {"", point, 0, signal});
            if (ended.exitCode == 0) {
                // Once it switches a file to its new contents, the command finishes.
                EXPECT_NE(ended.err.find("Interrupted while the command was finishing"),
                          std::string::npos)
                    << ended.err;
                EXPECT_EQ(Differences(after, Snapshot(where)), "");
                continue;
            }
            ++stopped;
            EXPECT_EQ(ended.exitCode, 128 + signal) << ended.out << ended.err;
            const std::string message =
                "\nError: *** Interrupted by " + name + ": nothing was changed ***\n";
            EXPECT_TRUE(ended.err.ends_with(message)) << ended.err;
            // Every file as it was, to its time stamp; no file added.
            EXPECT_EQ(Differences(command.start, Snapshot(where)), "");
            for (const auto& [file, state] : command.start) {
                EXPECT_EQ(ModificationTime(where / file), OldTime) << file;
            }
        }
        EXPECT_GT(stopped, 0);
    }
}

TEST_F(DiskFaultTest, AFullFileSystemFailsTheCommandAndKeepsTheFiles) {
    for (const Writing& command : WritingCommands()) {
        SCOPED_TRACE(command.what);
        Files after;
        Rehearse(command.start, command.args, after);
        const long long needed = Growth(command.start, after);
        ScratchFileSystem disk(TotalSize(command.start) + 2 * needed + (1 << 20));
        if (!disk.Mounted()) {
            GTEST_SKIP() << "no file system of its own here (mount: " << disk.Refusal()
                         << "); the fault library's full disk stands in for it";
        }
        std::cout << "[ disk ] " << command.what << " on a full tmpfs mounted for the test\n";
        const fs::path where = disk.Directory();
        for (const long long free : {0LL, needed / 3, 2 * needed / 3, needed - 8192}) {
            SCOPED_TRACE(std::to_string(free) + " bytes free of " + std::to_string(needed));
            PutBack(where, command.start);
            disk.LeaveFree(free);
            ExpectRefusedForSpace(Run(where, command.args), where, command.start);
        }
        // With room again the command goes through, to the very same files.
        disk.LeaveFree(2 * needed);
        ASSERT_EQ(Run(where, command.args).exitCode, 0);
        EXPECT_EQ(Differences(after, Snapshot(where)), "");
    }
}

TEST_F(DiskFaultTest, AWriteFailingForSpaceAtAnyPointFailsTheCommandAndKeepsTheFiles) {
    std::cout << "[ disk ] a full disk through the fault library\n";
    for (const Writing& command : WritingCommands()) {
        SCOPED_TRACE(command.what);
        Files after;
        const std::vector<FileCall> calls = Rehearse(command.start, command.args, after);
        const std::vector<long long> marks = MarksOf(command, after);
        const fs::path where = dir.Path() / "full";
        for (const long point : FaultPoints(calls, command.target, marks, true)) {
            SCOPED_TRACE("the disk full from " +
                         Describe(calls[static_cast<std::size_t>(point - 1)]));
            PutBack(where, command.start);
            ExpectRefusedForSpace(Run(where, command.args, {"", 0, point}), where, command.start);
        }
    }
}

} // namespace
