#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "shell_helpers.h"
#include "test_files.h"
#include "testing/child_process.h"

namespace fs = std::filesystem;

namespace {

// The demo game as a user may only read it, without its WAD, with a patch
// folder the user may write. Run as an ordinary user: root may write any file.
class ReadOnlyGameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string log;
        ASSERT_EQ(RunProgram(std::string(QUANDREL_TOOLS_DIR) + "/make_demo_game", {Game().string()},
                             dir_.Path().string(), log),
                  0)
            << log;
        fs::remove(Game() / "doom2.wad");
        fs::permissions(dir_.Path(), fs::perms::all);
        fs::permissions(Game() / "patches", fs::perms::all);
        fs::permissions(Exe(),
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        before_ = ReadFileBytes(Exe());
        if (::geteuid() == 0) {
            asUser_ = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        }
    }
    fs::path Game() const { return dir_.Path() / "game"; }
    std::string Exe() const { return (Game() / "doom2.exe").string(); }

    // quandrel with these arguments in the game folder, as the ordinary user.
    ChildResult Quandrel(const std::vector<std::string>& args) const {
        ChildRequest request;
        request.argv = asUser_;
        request.argv.push_back(QUANDREL_BINARY);
        request.argv.insert(request.argv.end(), args.begin(), args.end());
        request.workDir = Game().string();
        request.errorIntoOutput = true;
        return RunChild(request);
    }

    TempDir dir_;
    std::vector<std::uint8_t> before_;
    std::vector<std::string> asUser_;
};

TEST_F(ReadOnlyGameTest, SaveWorksAndLoadSaysWhyItCannotWrite) {
    const ChildResult save = Quandrel({"-save", "p.qvr"});
    EXPECT_EQ(save.exitCode, 0) << save.out;
    EXPECT_NE(save.out.find("doom2.exe is read-only (Permission denied)"), std::string::npos)
        << save.out;
    EXPECT_NE(save.out.find("No Doom wad file: the editor runs, the previews cannot."),
              std::string::npos)
        << save.out;
    EXPECT_TRUE(fs::exists(Game() / "patches/p.qvr"));

    const ChildResult load = Quandrel({"-load", "p.qvr"});
    EXPECT_EQ(load.exitCode, 1) << load.out;
    EXPECT_NE(load.out.find("Cannot write doom2.exe: Permission denied!"), std::string::npos)
        << load.out;
    EXPECT_EQ(ReadFileBytes(Exe()), before_);
}

// In the editor, at 80 x 24: the header says the executable is read-only;
// `w`, `l` and `m` say why they cannot write; `s` saves a patch; a preview
// says the WAD is missing.
TEST_F(ReadOnlyGameTest, TheEditorSaysWhatItCannotDo) {
    if (RunCommand("command -v tmux").empty()) {
        GTEST_FAIL() << "tmux is not installed (scripts/setup.sh installs it)";
    }
    TmuxServer tmux;
    tmux.base = "quandrel-read-only-" + std::to_string(::getpid());
    tmux.Fresh();
    std::string user;
    for (const std::string& word : asUser_) {
        user += word + " ";
    }
    const std::string command = "cd " + Game().string() + " && " + user +
                                "env TERM=tmux-256color LANG=C.UTF-8 " + QUANDREL_BINARY +
                                "; sleep 60";
    tmux.Run("new-session -d -s editor -x 80 -y 24 \"" + command + "\"");
    const auto screen = [&] { return tmux.Run("capture-pane -p -t editor"); };
    // Each step waits for what it changes: a box or message it opens, or
    // one it closes.
    const auto keysUntil = [&](const std::string& keys, const std::string& text,
                               const std::string& gone = "") {
        EXPECT_TRUE(tmux.KeysUntil("editor", keys, text, gone));
    };
    const std::string about = "Doom exe name:";
    ASSERT_TRUE(WaitFor([&] { return screen().find(about) != std::string::npos; })) << screen();
    keysUntil("F9", "Read-only executable", about);
    const std::string refusal = "Unable to write Doom.exe: Permission denied!";
    for (const char* key : {"w", "l", "m"}) {
        SCOPED_TRACE(key);
        keysUntil(key, refusal);
        keysUntil("F9", "Read-only executable", refusal);
    }
    keysUntil("s", "Enter save patch filename:");
    keysUntil("e d i t e d . q v r Enter", "edited.qvr written.");
    EXPECT_TRUE(fs::exists(Game() / "patches/edited.qvr"));
    keysUntil("F9 F3 Down Space", "No Doom wad file was found!", "edited.qvr written.");
    tmux.Kill();
    EXPECT_EQ(ReadFileBytes(Exe()), before_);
}

} // namespace
