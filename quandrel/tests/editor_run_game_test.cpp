/*
 * Tests how the editor starts the game. GameArguments and LauncherWords are checked as pure string
 * splitters. RunGame is driven through a fixture that sets or unsets the launcher environment
 * variable; it either reports a failure in a message box or runs the launcher inside doompath. In
 * every case it comes back to the start directory and the 50-line text mode, and after a run it
 * asks for a full repaint.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/run_game.h"
#include "editor_fixture.h"
#include "platform/console/video.h"
#include "platform/dos/dos.h"
#include "screen/editor_state.h"
#include "screen/prompts.h"
#include "screen/screen.h"
#include "settings/editor_settings.h"
#include "shell_helpers.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

TEST(GameArguments, SplitsDoomargsAsTheGameReadsThem) {
    struct ArgsCase {
        const char* doomargs;
        std::vector<std::string> expected; // after the executable
    };
    // Each single blank or tab ends a word, so two blanks give an empty word and a trailing blank
    // gives a trailing one; a line break ends the arguments, and all sixteen words of the long
    // line come back.
    const ArgsCase cases[] = {
        {"", {}},
        {"\r\n-fast", {}},
        {"-warp 1 1", {"-warp", "1", "1"}},
        {"-file  a.wad", {"-file", "", "a.wad"}},
        {"-devparm ", {"-devparm", ""}},
        {"a\tb", {"a", "b"}},
        {"-skill 4\r\n-fast", {"-skill", "4"}},
        {"a b c d e f g h i j k l m n o p", // more words than a DOS argument list holds
         {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p"}},
    };
    for (const ArgsCase& c : cases) {
        std::vector<std::string> expected{"/games/doom2.exe"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(GameArguments("/games/doom2.exe", c.doomargs), expected) << c.doomargs;
    }
}

// Unlike GameArguments, empty words are dropped here, and a null string yields no words.
TEST(LauncherWords, SplitsAtBlanksAndDropsEmptyWords) {
    EXPECT_TRUE(LauncherWords(nullptr).empty());
    EXPECT_TRUE(LauncherWords(" \t ").empty());
    EXPECT_EQ(LauncherWords("emulator  -exit "), (std::vector<std::string>{"emulator", "-exit"}));
}

// The editor's text screen with the launcher variable set (or unset, for null)
// for the length of a test.
class RunGameTest : public ::testing::Test {
  protected:
    void Start(const char* launcher, std::string_view script) {
        StartEditorFixture(1, script);
        VideoSetMode(VideoText50);
        FillScreen(BackgroundAttr, BackgroundChar);
        // None here lets each test see whether RunGame asked for a repaint: it stays None after a
        // reported failure and becomes Full after a run.
        Editor().redrawLevel = RedrawLevel::None;
        startDirectory_ = DosGetCwd();
        Settings().startDirectory = startDirectory_;
        Settings().doomexe = "doom2.exe";
        if (launcher != nullptr) {
            ::setenv(GameLauncherVariable, launcher, 1);
        } else {
            ::unsetenv(GameLauncherVariable);
        }
    }
    // RunGame may change directory, and the variable is process-wide, so both are put back after
    // every test.
    void TearDown() override {
        ::unsetenv(GameLauncherVariable);
        DosChdir(startDirectory_);
    }
    // The message box a test's failing run showed.
    static const ScreenShot& Message() {
        // A failing run must have shown exactly one message box captured at a key read, and that
        // box is the one checked.
        EXPECT_EQ(ScreensAtKeys().size(), 1u);
        return ScreensAtKeys().back();
    }

    TempDir dir_;
    std::string startDirectory_;
};

TEST_F(RunGameTest, WithoutALauncherSaysSoAndChangesNothing) {
    Start(nullptr, ".");
    RunGame();
    EXPECT_TRUE(Message().Contains("Set QUANDREL_LAUNCHER to the program that runs the game."));
    EXPECT_EQ(Message().Attr(40, 25), StatusError);
    EXPECT_EQ(DosGetCwd(), startDirectory_);
    EXPECT_EQ(VideoMode(), VideoText50);
    EXPECT_EQ(Editor().redrawLevel, RedrawLevel::None);
}

TEST_F(RunGameTest, RunsTheLauncherInDoompathAndComesBack) {
    const fs::path game = dir_.Path() / "game";
    fs::create_directories(game);
    const std::string launcher = dir_ / "launch.sh";
    const std::string record = dir_ / "record.txt";
    {
        std::FILE* out = std::fopen(launcher.c_str(), "w");
        std::fprintf(out,
                     "#!/bin/sh\npwd > '%s'\nfor a in \"$@\"; do echo \"[$a]\"; done >> '%s'\n",
                     record.c_str(), record.c_str());
        std::fclose(out);
    }
    // The launcher's two words make /bin/sh run the script, which writes its working directory and
    // then each argument in brackets, so an empty argument shows as [].
    Start(("/bin/sh " + launcher).c_str(), "");
    Settings().doompath = game.string();
    Settings().doomargs = "-warp 1  2";
    RunGame();
    // The game is started inside doompath with startDirectory joined to doomexe as the executable,
    // and the doubled blank in doomargs reaches it as an empty argument.
    EXPECT_EQ(ReadFile(record),
              game.string() + "\n[" + startDirectory_ + "/doom2.exe]\n[-warp]\n[1]\n[]\n[2]\n");
    EXPECT_EQ(DosGetCwd(), startDirectory_);
    EXPECT_EQ(VideoMode(), VideoText50);
    EXPECT_EQ(Editor().redrawLevel, RedrawLevel::Full);
}

TEST_F(RunGameTest, ADoompathThatCannotBeEnteredIsReported) {
    Start("/bin/true", ".");
    Settings().doompath = (dir_.Path() / "missing").string();
    RunGame();
    EXPECT_TRUE(Message().Contains("Could not switch to " + Settings().doompath + "!"));
    EXPECT_EQ(Message().Attr(40, 25), StatusError);
    EXPECT_EQ(DosGetCwd(), startDirectory_);
    EXPECT_EQ(Editor().redrawLevel, RedrawLevel::None);
}

TEST_F(RunGameTest, ALauncherThatCannotStartIsReportedAfterComingBack) {
    const std::string missing = (dir_.Path() / "no-launcher").string();
    Start(missing.c_str(), ".");
    Settings().doompath = dir_.Path().string();
    RunGame();
    EXPECT_TRUE(Message().Contains("Could not start " + missing + "!"));
    // The thing editor's text under the message shows the screen was repainted before the error
    // was reported.
    EXPECT_TRUE(Message().Contains("Thing Number:")); // repainted under the message
    EXPECT_EQ(DosGetCwd(), startDirectory_);
    EXPECT_EQ(VideoMode(), VideoText50);
}

} // namespace
