// The terminal front end in a real terminal: the probe driver runs inside a
// private tmux server at 80 x 50; keys go in with send-keys and the screen
// comes back with capture-pane.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "shell_helpers.h"
#include "testing/temp_dir.h"

namespace fs = std::filesystem;

namespace {

TEST(TerminalWithoutATerminal, EndsWithAMessageInsteadOfWaiting) {
    const std::string probe = std::string(QUANDREL_TOOLS_DIR) + "/platform_probe";
    const TempDir dir;
    const std::string result = RunCommand("timeout 10 " + probe + " " + dir / "probe.log" +
                                          " </dev/null 2>&1 >/dev/null; echo $?");
    EXPECT_EQ(result, "quandrel: the editor needs a terminal\n1\n");
}

// A private tmux server running one shell command in an 80 x 50 window, in a
// scratch directory that the command runs in.
class TerminalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (RunCommand("command -v tmux").empty()) {
            GTEST_FAIL() << "tmux is not installed (scripts/setup.sh installs it)";
        }
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        tmux_.base = "quandrel-test-" + std::to_string(::getpid()) + "-" + name;
    }
    void TearDown() override { tmux_.Kill(); }

    std::string Tmux(const std::string& arguments) { return tmux_.Run(arguments); }

    // Resizes the terminal and waits until the probe shows `shown`, which it
    // must not before.
    ::testing::AssertionResult ResizeUntil(int cols, int rows, const std::function<bool()>& shown) {
        return StepUntil(
            [&] {
                Tmux("resize-window -t probe -x " + std::to_string(cols) + " -y " +
                     std::to_string(rows));
            },
            shown, "after a resize to " + std::to_string(cols) + " x " + std::to_string(rows),
            [&] { return Screen(); });
    }

    // Starts the probe; `before` and `after` run in the shell around it. It
    // is ready when its whole first screen has arrived: the terminal shows a
    // large drawing in pieces, top to bottom, and the last cell ends it.
    void StartProbe(const std::string& childCommand = "", const std::string& ready = "probe ready",
                    const std::string& arguments = "keys.log") {
        tmux_.Fresh();
        const std::string probe = std::string(QUANDREL_TOOLS_DIR) + "/platform_probe";
        const std::string script = "trap : INT; cd " + dir_.Path().string() +
                                   " && stty -g > before && " + probe + " " + arguments + " '" +
                                   childCommand + "'; stty -g > after; sleep 60";
        Tmux("new-session -d -s probe -x 80 -y 50 \"env TERM=tmux-256color LANG=C.UTF-8 "
             "sh -c \\\"" +
             script + "\\\"\"");
        ASSERT_TRUE(WaitFor([&] {
            return Screen().find(ready) != std::string::npos &&
                   (ready != "probe ready" || TextScreenShown());
        })) << Screen();
    }

    // Whether the probe's text screen is shown whole, to its last cell.
    bool TextScreenShown() {
        const std::string screen = Screen();
        return screen.find("░░╔════") != std::string::npos &&
               screen.find("░Z\n") != std::string::npos;
    }

    // Whether the probe has ended and the shell has written the terminal's
    // settings, with everything the probe sent shown: `shown` on the screen,
    // the full-screen mode and the mouse reports left.
    bool ProbeEnded(const std::string& shown) {
        const std::string screen = Screen();
        return HoldsWholeLine(dir_ / "after") && screen.find(shown) != std::string::npos &&
               screen.find("░") == std::string::npos && !MouseOn();
    }

    std::string Screen() { return Tmux("capture-pane -p -t probe"); }
    // Whether the program in the pane asked for mouse reports.
    bool MouseOn() { return Tmux("display -p -t probe '#{mouse_standard_flag}'") == "1\n"; }
    std::string ColouredScreen() { return Tmux("capture-pane -p -e -t probe"); }
    std::string KeyLog() { return ReadFile(dir_ / "keys.log"); }

    // Sends one key and waits until the probe has logged what it read.
    void SendKey(const std::string& key) {
        const size_t before = KeyLog().size();
        Tmux("send-keys -t probe " + key);
        EXPECT_TRUE(WaitFor([&] { return KeyLog().size() > before; })) << "no code for " << key;
    }

    TmuxServer tmux_;
    TempDir dir_;
};

TEST_F(TerminalTest, KeysArriveAsThePcCodes) {
    StartProbe();
    struct Case {
        const char* key;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {"F1", {0, 59}},
        {"F2", {0, 60}},
        {"F3", {0, 61}},
        {"F4", {0, 62}},
        {"F5", {0, 63}},
        {"F6", {0, 64}},
        {"F7", {0, 65}},
        {"F8", {0, 66}},
        {"F9", {0, 67}},
        {"F10", {0, 68}},
        {"Up", {0, 72}},
        {"Down", {0, 80}},
        {"Left", {0, 75}},
        {"Right", {0, 77}},
        {"Home", {0, 71}},
        {"End", {0, 79}},
        {"PPage", {0, 73}},
        {"NPage", {0, 81}},
        {"Escape", {27}},
        {"Enter", {13}},
        {"BSpace", {8}},
        {"Tab", {9}},
        {"q", {'q'}},
        {"Z", {'Z'}},
        {"Space", {' '}},
        {"IC", {0, 82}},
        {"DC", {0, 83}},
        {"C-s", {19}},
        {"C-q", {17}},
        // Alt and a key arrives as Esc and the key: it is the PC's Alt key, never Esc.
        {"M-y", {0, 21}},
        {"M-W", {0, 17}},
        {"M-Enter", {0, 28}},
        {"M-F1", {0, 104}},
        {"M-[", {0, 26}},
        {"M-Up", {}},
        {"C-Up", {}}, // modified keys without a code
        {"S-F1", {0, 84}},
        {"C-F12", {0, 138}},
        {"Escape", {27}},
    };
    std::string expected;
    for (const Case& c : cases) {
        if (c.codes.empty()) {
            Tmux("send-keys -t probe " + std::string(c.key)); // no code: the next key shows it
            continue;
        }
        SendKey(c.key);
        for (int code : c.codes) {
            expected += std::to_string(code) + "\n";
        }
        ASSERT_TRUE(WaitFor([&] { return KeyLog() == expected; })) << "after " << c.key << ":\n"
                                                                   << KeyLog();
    }
}

TEST_F(TerminalTest, BoxesAndColoursArrive) {
    StartProbe();
    const std::string screen = Screen();
    EXPECT_NE(screen.find("░░╔════"), std::string::npos) << screen;
    EXPECT_NE(screen.find("═╗░┌───"), std::string::npos);
    EXPECT_NE(screen.find("║░│░white on red"), std::string::npos);
    EXPECT_NE(screen.find("═╝░└───"), std::string::npos);
    const std::string coloured = ColouredScreen();
    for (const char* sgr : {"\x1b[97m\x1b[44mwhite on blue", "\x1b[95m\x1b[44mlight magenta",
                            "\x1b[97m\x1b[41mwhite on red", "\x1b[91m\x1b[44mlight red",
                            "\x1b[34m\x1b[47m░", "\x1b[97m\x1b[46mZ"}) {
        EXPECT_NE(coloured.find(sgr), std::string::npos) << sgr + 1;
    }
}

TEST_F(TerminalTest, BelowTheSmallestWindowANoticeShowsAndKeysWait) {
    StartProbe();
    // The notice alone: the screen it replaces is gone.
    ASSERT_TRUE(ResizeUntil(39, 11, [&] {
        const std::string screen = Screen();
        return screen.find("Needed: 40 x 12, it has: 39 x 11.") != std::string::npos &&
               screen.find("░") == std::string::npos;
    }));
    // A smaller terminal than the screen shows a window onto it, with its bar.
    ASSERT_TRUE(ResizeUntil(60, 20, [&] {
        const std::string screen = Screen();
        return screen.find("░░╔════") != std::string::npos &&
               screen.find("█") != std::string::npos && screen.find("Needed:") == std::string::npos;
    }));
    SendKey("F1"); // keys act again
    EXPECT_TRUE(WaitFor([&] { return KeyLog() == "0\n59\n"; })) << KeyLog();
    EXPECT_TRUE(ResizeUntil(80, 50, [&] {
        const std::string screen = Screen();
        return screen.find("█") == std::string::npos && screen.find("░Z\n") != std::string::npos;
    }));
}

TEST_F(TerminalTest, PictureModeShowsThePictureAndLeavingRepaintsText) {
    StartProbe();
    SendKey("p");
    // Red on the left half, green on the right, in the 256 colours of
    // tmux-256color, and no text left.
    ASSERT_TRUE(WaitFor([&] {
        const std::string coloured = ColouredScreen();
        return coloured.find("\x1b[48;5;196m") != std::string::npos &&
               coloured.find("\x1b[48;5;46m") != std::string::npos &&
               Screen().find("░") == std::string::npos;
    })) << ColouredScreen();
    SendKey("t");
    EXPECT_TRUE(WaitFor([&] {
        return TextScreenShown() && ColouredScreen().find("\x1b[48;5;196m") == std::string::npos;
    })) << ColouredScreen();
}

TEST_F(TerminalTest, TheTerminalIsRestoredOnEveryWayOut) {
    struct Case {
        const char* name;
        std::function<void()> leave;
        const char* shown; // left on the screen afterwards
    };
    const Case cases[] = {
        {"quit", [this] { Tmux("send-keys -t probe x"); }, "Bye!"},
        {"fatal error", [this] { Tmux("send-keys -t probe a"); }, ""},
        {"Ctrl-C", [this] { Tmux("send-keys -t probe C-c"); }, ""},
        {"SIGTERM",
         [this] {
             const std::string shell = Tmux("display -p -t probe '#{pane_pid}'");
             const std::string probe = RunCommand("pgrep -P " + std::to_string(std::stoi(shell)));
             ASSERT_FALSE(probe.empty());
             RunCommand("kill -TERM " + std::to_string(std::stoi(probe)));
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir_ / "after");
        StartProbe();
        EXPECT_TRUE(MouseOn());
        ASSERT_TRUE(StepUntil(
            c.leave, [&] { return ProbeEnded(c.shown); }, "the probe ended",
            [&] { return Screen(); }));
        EXPECT_EQ(ReadFile(dir_ / "after"), ReadFile(dir_ / "before"));
    }
}

// The child runs until the test lets it end (by making the file "go"), so
// that the terminal can be seen as the child has it.
TEST_F(TerminalTest, AChildGetsTheTerminalAsTheShellHadIt) {
    StartProbe("tmux display -p \\#{mouse_standard_flag} > mouse; stty -g > during; "
               "echo child ran; while [ ! -e go ]; do sleep 0.05; done");
    SendKey("r");
    ASSERT_TRUE(WaitFor([&] {
        return HoldsWholeLine(dir_ / "during") && Screen().find("child ran") != std::string::npos;
    })) << Screen();
    EXPECT_EQ(ReadFile(dir_ / "during"), ReadFile(dir_ / "before"));
    EXPECT_EQ(ReadFile(dir_ / "mouse"), "0\n"); // no mouse reports for the child
    EXPECT_FALSE(MouseOn());
    EXPECT_TRUE(StepUntil(
        [&] { WriteFileBytes(dir_ / "go", {}); }, [&] { return TextScreenShown() && MouseOn(); },
        "after the child the probe's screen and mouse", [&] { return Screen(); }));
    SendKey("F2");
    EXPECT_TRUE(WaitFor([&] { return KeyLog().find("0\n60\n") != std::string::npos; })) << KeyLog();
}

TEST_F(TerminalTest, BeforeTakingTheDisplayAQuestionLineIsTakenBack) {
    StartProbe("", "Overwrite?", "--stream");
    ASSERT_TRUE(StepUntil([&] { Tmux("send-keys -t probe n"); },
                          [&] {
                              return HoldsWholeLine(dir_ / "after") &&
                                     Screen().find("Write canceled.") != std::string::npos;
                          },
                          "after n the probe ended", [&] { return Screen(); }));
    const std::string screen = Screen();
    EXPECT_NE(screen.find("Saving patch file:  probe.qvr\n        Write canceled.\n"),
              std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("Overwrite?"), std::string::npos);
    EXPECT_EQ(ReadFile(dir_ / "after"), ReadFile(dir_ / "before")); // echo is back
}

} // namespace
