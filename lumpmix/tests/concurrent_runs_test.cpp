// Runs that use the same WADs at the same time take turns: none reads a WAD
// while another changes it, so every change is whole and each restore undoes
// exactly one. A run that has to wait says so, and Ctrl-C ends its wait
// without changing anything.
#include "testing/child_process.h"
#include "testing/disk_faults.h"
#include "testing/temp_dir.h"
#include "tests/freedoom_fixtures.h"
#include "tests/wad_builder.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Two commands started together, and how often each file they change has
// been changed once both are done.
struct Pair {
    const char* what;
    std::vector<std::string> first;
    std::vector<std::string> second;
    std::map<std::string, int> changes;
};

class ConcurrentRunsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { game = new Files(SmallGameFiles()); }
    static void TearDownTestSuite() { delete game; }

    ChildRequest Request(const std::vector<std::string>& args) const {
        ChildRequest request;
        request.argv = {LUMPMIX_BINARY};
        request.argv.insert(request.argv.end(), args.begin(), args.end());
        request.workDir = where.string();
        request.env = {{"DOOMWADDIR", where.string()}};
        return request;
    }

    ChildResult Run(const std::vector<std::string>& args) const { return RunChild(Request(args)); }

    // Restores the file until it is no longer a changed WAD; the number of
    // restores that succeeded.
    int RestoreAll(const std::string& name) const {
        for (int restores = 0; restores < 10; ++restores) {
            const ChildResult restore = Run({"-restor", name});
            if (restore.exitCode != 0) {
                EXPECT_EQ(restore.exitCode, 251) << restore.err;
                EXPECT_EQ(restore.err, "\nError: *** Not a modified WAD ***\n");
                return restores;
            }
        }
        ADD_FAILURE() << name << " is still changed after 10 restores";
        return -1;
    }

    // Starts the command while the test holds the file, and returns once the
    // command has said that it waits for it.
    RunningChild StartBlocked(const std::vector<std::string>& args, const fs::path& held) {
        RunningChild child = StartChild(Request(args));
        // "Warning: ** Waiting for another run to finish with <path> **"
        const std::string waiting = "Warning: ** Waiting for another run to finish with ";
        const std::string name = held.filename().string() + " **\n";
        const auto said = [&] {
            std::ifstream err(child.err);
            std::stringstream text;
            text << err.rdbuf();
            const std::string line = text.str();
            const size_t start = line.find(waiting);
            return start != std::string::npos && line.find(name, start) != std::string::npos;
        };
        const auto deadline = std::chrono::steady_clock::now() + ChildTimeLimit;
        while (!said() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(said()) << "the command does not wait for " << held;
        return child;
    }

    static Files* game;
    TempDir dir;
    fs::path where = dir.Path() / "game";
};

Files* ConcurrentRunsTest::game = nullptr;

TEST_F(ConcurrentRunsTest, SimultaneousRunsEachChangeTheWadWholeAndEachRestoreUndoesOne) {
    const Pair pairs[] = {
        {"two merges into the main WAD",
         {"-merge", "MONSTER.WAD"},
         {"-merge", "TEXTURES.WAD"},
         {{"DOOM.WAD", 2}}},
        // Each changes the WAD that the other only reads: they must not wait
        // for each other for ever.
        {"a merge and an append of the same PWAD",
         {"-merge", "MONSTER.WAD"},
         {"-append", "MONSTER.WAD"},
         {{"DOOM.WAD", 1}, {"MONSTER.WAD", 1}}},
        {"two joins the other way round",
         {"-join", "MONSTER.WAD", "TEXTURES.WAD"},
         {"-join", "TEXTURES.WAD", "MONSTER.WAD"},
         {{"MONSTER.WAD", 1}, {"TEXTURES.WAD", 1}}},
    };
    constexpr int Rounds = 8;
    for (const Pair& pair : pairs) {
        for (int round = 0; round < Rounds; ++round) {
            SCOPED_TRACE(std::string(pair.what) + ", round " + std::to_string(round));
            PutBack(where, *game);
            const RunningChild first = StartChild(Request(pair.first));
            const RunningChild second = StartChild(Request(pair.second));
            const ChildResult firstEnded = FinishChild(first);
            const ChildResult secondEnded = FinishChild(second);
            ASSERT_EQ(firstEnded.exitCode, 0) << firstEnded.err;
            ASSERT_EQ(secondEnded.exitCode, 0) << secondEnded.err;
            for (const auto& [name, changes] : pair.changes) {
                EXPECT_EQ(RestoreAll(name), changes) << name;
                EXPECT_TRUE(Snapshot(where)[name] == game->at(name)) << name << " not restored";
            }
        }
    }
}

TEST_F(ConcurrentRunsTest, ASecondRunWaitsForTheFirstAndSaysSo) {
    PutBack(where, *game);
    const fs::path main = where / "DOOM.WAD";
    // The test stands for a first run that holds the main WAD.
    const int held = open(main.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const RunningChild merge = StartBlocked({"-merge", "MONSTER.WAD"}, main);
    EXPECT_EQ(Differences(*game, Snapshot(where)), "") << "changed while it waited";
    close(held);
    const ChildResult merged = FinishChild(merge);
    EXPECT_EQ(merged.exitCode, 0) << merged.err;
    EXPECT_EQ(merged.err.rfind("Warning: ** Waiting for another run to finish with ", 0), 0)
        << merged.err;
    EXPECT_EQ(RestoreAll("DOOM.WAD"), 1);
}

TEST_F(ConcurrentRunsTest, AnInterruptEndsTheWaitAndChangesNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string held; // the file another run holds
        Files start;
    };
    Files merged;
    {
        PutBack(where, *game);
        ASSERT_EQ(Run({"-merge", "MONSTER.WAD"}).exitCode, 0);
        merged = Snapshot(where);
    }
    const Case cases[] = {
        {{"-merge", "MONSTER.WAD"}, "DOOM.WAD", *game},
        {{"-join", "MONSTER.WAD", "TEXTURES.WAD"}, "TEXTURES.WAD", *game},
        {{"-wadir"}, "DOOM.WAD", *game},
        {{"-restor"}, "DOOM.WAD", merged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        PutBack(where, c.start);
        const int held = open((where / c.held).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(flock(held, LOCK_EX), 0);
        const RunningChild child = StartBlocked(c.args, where / c.held);
        kill(child.pid, SIGINT);
        const ChildResult ended = FinishChild(child);
        close(held);
        EXPECT_EQ(ended.exitCode, 128 + SIGINT) << ended.err;
        EXPECT_NE(ended.err.find("\nError: *** Interrupted by SIGINT: nothing was changed ***\n"),
                  std::string::npos)
            << ended.err;
        EXPECT_EQ(Differences(c.start, Snapshot(where)), "");
    }
}

// A signal that comes just as the run goes on to wait, after its last look
// for one, ends the wait as well: not only a second signal.
TEST_F(ConcurrentRunsTest, AnInterruptJustAsTheWaitBeginsEndsIt) {
    PutBack(where, *game);
    const int held = open((where / "DOOM.WAD").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    FaultPlan plan;
    plan.signalWaiting = SIGINT;
    ChildRequest request = Request({"-merge", "MONSTER.WAD"});
    for (const auto& variable : FaultEnvironment(plan)) {
        request.env.push_back(variable);
    }
    const ChildResult ended = RunChild(request);
    close(held);
    ASSERT_FALSE(ended.timedOut) << "the signal did not end the wait";
    EXPECT_EQ(ended.exitCode, 128 + SIGINT) << ended.err;
    EXPECT_NE(ended.err.find("\nError: *** Interrupted by SIGINT: nothing was changed ***\n"),
              std::string::npos)
        << ended.err;
    EXPECT_EQ(Differences(*game, Snapshot(where)), "");
}

} // namespace
