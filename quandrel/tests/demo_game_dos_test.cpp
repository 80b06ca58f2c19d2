#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor/run_game.h"
#include "editor_fixture.h"
#include "platform/dos/dos.h"
#include "platform/frontends/headless.h"
#include "shell_helpers.h"
#include "startup/run_editor.h"
#include "test_files.h"
#include "testing/child_process.h"

namespace fs = std::filesystem;

namespace {

// DOSBox without a display or a sound device, its configuration kept in a
// home of the test's own.
std::string HeadlessDosbox(const fs::path& home) {
    return "env HOME=" + home.string() + " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy dosbox";
}

// Why DOSBox cannot run here, or "" when it starts and ends on its own.
std::string DosboxCannotStart(const fs::path& home) {
    if (RunCommand("command -v dosbox").empty()) {
        return "dosbox is not installed (scripts/setup.sh installs it)";
    }
    ChildRequest request;
    request.argv = {"/bin/sh", "-c", HeadlessDosbox(home) + " -c exit"};
    request.errorIntoOutput = true;
    const ChildResult probe = RunChild(request);
    if (!probe.started || probe.timedOut || probe.exitCode != 0) {
        return "dosbox does not start headless here: " + probe.out;
    }
    return "";
}

// The lines DEMO.TXT holds, whatever case DOSBox gave its name.
std::string DemoText(const fs::path& game) {
    return ReadFile(DosFindPath((game / "DEMO.TXT").string()));
}

} // namespace

// The demo's executable is a DOS program that reads its own tables: a value
// typed into the editor and written with `w` is what the program prints when
// `r` runs it in DOSBox, in the game folder named on the command line.
TEST(DemoGameInDos, RunShowsTheWrittenValue) {
    const TempDir scratch;
    const std::string cannot = DosboxCannotStart(scratch.Path());
    if (!cannot.empty()) {
        GTEST_SKIP() << cannot;
    }
    const fs::path game = scratch.Path() / "game";
    std::string log;
    ASSERT_EQ(RunProgram(std::string(QUANDREL_TOOLS_DIR) + "/make_demo_game", {game.string()},
                         scratch.Path().string(), log),
              0)
        << log;

    // Started from elsewhere, with the game folder on the command line.
    const fs::path previous = fs::current_path();
    fs::current_path(scratch.Path());
    ::setenv(GameLauncherVariable, (HeadlessDosbox(scratch.Path()) + " -exit").c_str(), 1);
    ASSERT_TRUE(ResetRun());
    // The thing list, down to the Imp (thing 12), its hit points typed and
    // written, the game run, the editor left.
    std::string script = "{F10}{F8}";
    for (int i = 0; i < 11; ++i) {
        script += "{Down}";
    }
    script += "{Enter}{Down}{Enter}4321{Enter}w{F10}r{Esc}";
    HeadlessStart(script);
    TraceScreensAtKeys();
    std::string gameArg = game.string();
    char name[] = "quandrel";
    char* args[] = {name, gameArg.data(), nullptr};
    EXPECT_EQ(RunEditor(2, args), 0);
    EXPECT_EQ(HeadlessKeysLeft(), 0u);
    ::unsetenv(GameLauncherVariable);
    EXPECT_EQ(fs::current_path(), scratch.Path()) << "back where the editor started";
    fs::current_path(previous);
    ASSERT_TRUE(ResetRun());

    const std::string text = DemoText(game);
    EXPECT_NE(text.find("Imp hit points 4321\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Most bullets 200\r\n"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(scratch.Path() / "DEMO.TXT"));
}
