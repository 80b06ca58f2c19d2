// The built editor in a real terminal: quandrel runs on a demo game inside a
// private tmux server at 80 x 50; keys go in with send-keys, the screen comes
// back with capture-pane and the executable is checked on disk afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "shell_helpers.h"
#include "tables/le_bytes.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

class EditorTerminalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (RunCommand("command -v tmux").empty()) {
            GTEST_FAIL() << "tmux is not installed (scripts/setup.sh installs it)";
        }
        socket_ = "quandrel-editor-test-" + std::to_string(::getpid());
        game_ = dir_.path() / "game";
        std::string log;
        ASSERT_EQ(RunProgram(std::string(QUANDREL_TOOLS_DIR) + "/make_demo_game", {game_.string()},
                             dir_.path().string(), log),
                  0)
            << log;
    }
    void TearDown() override { Tmux("kill-server"); }

    std::string Tmux(const std::string& arguments) {
        return RunCommand("timeout 10 tmux -L " + socket_ + " -f /dev/null " + arguments);
    }
    std::string Screen() { return Tmux("capture-pane -p -t editor"); }

    // Sends keys and waits until the screen shows `text`.
    void KeysUntil(const std::string& keys, const std::string& text) {
        Tmux("send-keys -t editor " + keys);
        ASSERT_TRUE(WaitFor([&] { return Screen().find(text) != std::string::npos; }))
            << "after " << keys << " no \"" << text << "\":\n"
            << Screen();
    }

    fs::path Exe() const { return game_ / "doom2.exe"; }

    TempDir dir_;
    fs::path game_;
    std::string socket_;
};

TEST_F(EditorTerminalTest, EditWriteAndQuitChangeExactlyTheEditedField) {
    const std::vector<uint8_t> before = ReadFileBytes(Exe().string());
    const std::string script = "cd " + game_.string() + " && stty -g > ../before && " +
                               QUANDREL_BINARY + "; stty -g > ../after; sleep 60";
    Tmux("new-session -d -s editor -x 80 -y 50 \"env TERM=tmux-256color LANG=C.UTF-8 "
         "sh -c \\\"" +
         script + "\\\"\"");
    ASSERT_TRUE(WaitFor([&] { return Screen().find("Thing Number:") != std::string::npos; }))
        << Screen();
    KeysUntil("F9", "Thing Name: Player"); // closes the about box if one is open
    KeysUntil("F3", "Number   Name     # sub#");
    KeysUntil("F5", "Number  Offset   Name");
    KeysUntil("F2", "Thing Number: 1");
    KeysUntil("Down Enter", "Enter a new value:");
    KeysUntil("4 3 2 1 Enter", "Hit points:     4321");
    KeysUntil("w", "Doom.exe written.");
    KeysUntil("F9", "Thing Number: 1");
    ASSERT_EQ(Screen().find("Doom.exe written."), std::string::npos);
    // A second edit that is never written must not reach the file.
    KeysUntil("Down Enter", "Enter a new value:");
    KeysUntil("9 9 Enter", "Speed:          99");
    KeysUntil("Escape", "You have unwritten changes.  Quit?");
    Tmux("send-keys -t editor y");
    ASSERT_TRUE(WaitFor([&] { return !ReadFile(dir_.path() / "after").empty(); })) << Screen();

    // The terminal is as the shell had it, out of the full-screen mode.
    EXPECT_EQ(ReadFile(dir_.path() / "after"), ReadFile(dir_.path() / "before"));
    EXPECT_EQ(Screen().find("░"), std::string::npos) << Screen();

    // The demo is Doom II 1.666 (profile 2): thing 0's hit points lie 8 bytes
    // into the thing table at 650512.
    const std::vector<uint8_t> after = ReadFileBytes(Exe().string());
    ASSERT_EQ(after.size(), before.size());
    constexpr size_t hitPoints = 650512 + 8;
    EXPECT_EQ(ReadLe32(after, hitPoints), 4321);
    for (size_t i = 0; i < after.size(); ++i) {
        if (i < hitPoints || i >= hitPoints + 4) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
}

} // namespace
