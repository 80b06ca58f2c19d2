/*
 * Exercises the DOS-style file layer: finding paths whatever their case and separators, opening
 * files and changing directory, spawning programs, searching PATH, and the exit hook. The DosTest
 * fixture builds a scratch tree holding Doom/DOOM.EXE and Doom/PATCHES/Normal16.QVR. It makes that
 * tree the current directory so relative names resolve inside it, and goes back to the previous
 * directory in TearDown.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/frontends/headless.h"
#include "testing/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A scratch directory that is the current directory for one test.
class DosTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HeadlessStart("");
        // The old directory is saved before the change, so TearDown can return to it.
        previous_ = fs::current_path();
        fs::create_directories(root_.Path() / "Doom" / "PATCHES");
        Touch("Doom/DOOM.EXE", "exe");
        Touch("Doom/PATCHES/Normal16.QVR", "patch");
        fs::current_path(root_.Path());
    }
    void TearDown() override { fs::current_path(previous_); }
    void Touch(const std::string& name, const std::string& content) {
        std::ofstream(root_.Path() / name) << content;
    }

    fs::path previous_;
    TempDir root_;
};

TEST_F(DosTest, FindsNamesWhateverTheirCaseAndSeparators) {
    struct Case {
        const char* typed;
        std::string found;
    };
    // Each existing part is matched in any case, and backslashes become '/'. The "." and ".."
    // parts and a trailing separator stay as typed. Parts that match nothing keep their typed
    // case, and an empty name stays empty.
    const Case cases[] = {
        {"doom/doom.exe", "Doom/DOOM.EXE"},
        {"DOOM\\Doom.Exe", "Doom/DOOM.EXE"},
        {"doom\\patches\\normal16.qvr", "Doom/PATCHES/Normal16.QVR"},
        {"./DOOM/./patches/../DOOM.exe", "./Doom/./PATCHES/../DOOM.EXE"},
        {"doom\\patches\\new.qvr", "Doom/PATCHES/new.qvr"}, // a new file keeps its name
        {"nowhere\\Sub\\File", "nowhere/Sub/File"},
        {"doom\\", "Doom/"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DosFindPath(c.typed), c.found) << c.typed;
    }
    EXPECT_EQ(DosFindPath((root_.Path() / "doom" / "doom.exe").string()),
              (root_.Path() / "Doom" / "DOOM.EXE").string());
}

TEST_F(DosTest, AnExactNameWinsOverOthersOfAnotherCase) {
    Touch("Doom/doom.exe", "lower");
    EXPECT_EQ(DosFindPath("Doom/doom.exe"), "Doom/doom.exe");
    EXPECT_EQ(DosFindPath("Doom/DOOM.EXE"), "Doom/DOOM.EXE");
    // With both names present, an exact match wins. Otherwise DOOM.EXE sorts before doom.exe in
    // byte order.
    EXPECT_EQ(DosFindPath("DOOM/Doom.exe"), "Doom/DOOM.EXE"); // first in name order
}

TEST_F(DosTest, OpensAndChangesDirectoryCaseInsensitively) {
    const FileHandle file = DosOpen("DOOM\\doom.exe", "rb");
    ASSERT_NE(file, nullptr);
    char text[4] = {};
    EXPECT_EQ(std::fread(text, 1, 3, file.get()), 3u);
    EXPECT_STREQ(text, "exe");
    EXPECT_EQ(DosOpen("doom\\missing.exe", "rb"), nullptr);
    // A directory is none of the program's files.
    EXPECT_EQ(DosOpen("doom\\patches", "rb"), nullptr);
    EXPECT_EQ(errno, EISDIR);

    EXPECT_EQ(DosChdir("doom\\patches"), 0);
    EXPECT_EQ(fs::path(DosGetCwd()), root_.Path() / "Doom" / "PATCHES");
    // A failed change returns -1 and leaves the current directory as it was.
    EXPECT_EQ(DosChdir(""), -1);
    EXPECT_EQ(DosChdir("missing"), -1);
    EXPECT_EQ(fs::path(DosGetCwd()), root_.Path() / "Doom" / "PATCHES");
}

TEST_F(DosTest, SpawnPassesTheArgumentsAndReturnsTheExitCode) {
    // The script writes $0 and each argument, each followed by '|', to args.txt in the current
    // directory. Then it exits with 7.
    Touch("Doom/run.sh", "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > args.txt\nexit 7\n");
    fs::permissions(root_.Path() / "Doom/run.sh", fs::perms::owner_all);
    // Both the program and argv[0] are found in any case. The empty argument and the one with a
    // space arrive unchanged.
    EXPECT_EQ(DosSpawn("DOOM\\RUN.SH", {"doom\\run.sh", "-warp", "", "1 1"}), 7);
    std::ifstream args(root_.Path() / "args.txt");
    std::string line;
    std::getline(args, line);
    EXPECT_EQ(line, "Doom/run.sh|-warp||1 1|");
}

TEST_F(DosTest, SpawnOfAProgramThatCannotRunFails) {
    EXPECT_EQ(DosSpawn("missing.exe", {"missing.exe"}), -1);
    EXPECT_EQ(DosSpawn("Doom/DOOM.EXE", {"DOOM.EXE"}), -1); // not executable
}

TEST_F(DosTest, ProgramsWithoutAFolderAreFoundInPath) {
    fs::create_directories(root_.Path() / "bin/folder");
    Touch("bin/tool", "#!/bin/sh\n");
    fs::permissions(root_.Path() / "bin/tool", fs::perms::owner_all);
    Touch("bin/plain", "not a program\n");
    const std::string bin = (root_.Path() / "bin").string();
    const char* before = std::getenv("PATH");
    const std::string saved = before != nullptr ? before : "";
    ::setenv("PATH", ("/nonexistent::" + bin).c_str(), 1);
    struct Case {
        std::string name;
        std::string found;
    };
    // Only an executable regular file is found. Any other name, including one that already has a
    // folder, comes back unchanged.
    const Case cases[] = {
        {"tool", bin + "/tool"},
        {"plain", "plain"},   // not executable
        {"folder", "folder"}, // not a file
        {"missing", "missing"},
        {"./tool", "./tool"}, // a folder given: as it is
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DosFindProgram(c.name), c.found) << c.name;
    }
    ::setenv("PATH", saved.c_str(), 1);
}

} // namespace

TEST(DosExit, TheHookRunsInsteadOfTheEnd) {
    struct Ended {
        int code;
    };
    // The hook throws, so DosExit unwinds back into the test instead of ending it. The hook is
    // cleared afterwards so that it does not outlast this test.
    DosSetExitHook([](int code) { throw Ended{code}; });
    try {
        DosExit(3);
        ADD_FAILURE() << "DosExit returned";
    } catch (const Ended& ended) {
        EXPECT_EQ(ended.code, 3);
    }
    DosSetExitHook(nullptr);
}
