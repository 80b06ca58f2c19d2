/*
 * Runs the game from the editor: the program named by the launcher environment variable is started
 * with the game's executable and arguments appended, inside `doompath`. Afterwards the editor's
 * screen and directory are restored. LauncherWords and GameArguments split the two command lines,
 * and ExecutableFromStart keeps the executable's path valid across the directory switch. RunGame
 * joins them, switches directory and video mode, spawns the launcher and then calls
 * ReturnToEditor. Settings().startDirectory is the shared anchor: relative executables are
 * resolved against it, and the editor changes back to it after any switch.
 */
#include "editor/run_game.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor/editor_loop.h"
#include "platform/console/console.h"
#include "platform/console/format.h"
#include "platform/console/video.h"
#include "platform/dos/dos.h"
#include "screen/prompts.h"
#include "screen/screen.h"
#include "settings/editor_settings.h"

namespace {

// Only blanks and tabs separate words; any other whitespace stays inside a word.
bool IsWordBreak(char c) {
    return c == ' ' || c == '\t';
}

// The executable is named relative to the directory the editor started in;
// the game runs in `doompath`, so it is handed over with its full path.
std::string ExecutableFromStart(const std::string& doomexe) {
    // A relative result is joined to the start directory, since RunGame switches to `doompath`
    // before spawning. Without a recorded start directory the path is left as found.
    std::filesystem::path path(DosFindPath(doomexe));
    if (path.is_relative() && !Settings().startDirectory.empty()) {
        path = std::filesystem::path(Settings().startDirectory) / path;
    }
    return path.string();
}

// Back from the game: the editor's screen, directory and a full repaint.
void ReturnToEditor() {
    FillScreen(0x00, ' ');
    VideoSetMode(VideoText50);
    ConSetCursor(ConCursorHidden);
    DosChdir(Settings().startDirectory);
    Editor().redrawLevel = RedrawLevel::Full;
}

} // namespace

std::vector<std::string> GameArguments(std::string_view doomexe, std::string_view doomargs) {
    doomargs = doomargs.substr(0, doomargs.find_first_of("\r\n"));
    if (doomargs.empty()) {
        return {std::string(doomexe)}; // no arguments, not one empty argument
    }
    // The empty second entry collects the first word, and each break starts a new one, so "-warp 1
    // 2" gives the executable, "-warp", "1", "" and "2".
    std::vector<std::string> args{std::string(doomexe), std::string()};
    for (char c : doomargs) {
        if (IsWordBreak(c)) {
            args.emplace_back();
        } else {
            args.back() += c;
        }
    }
    return args;
}

std::vector<std::string> LauncherWords(const char* launcher) {
    std::vector<std::string> words;
    if (launcher == nullptr) {
        return words;
    }
    std::string word;
    for (const char* p = launcher;; ++p) {
        if (*p == '\0' || IsWordBreak(*p)) {
            if (!word.empty()) {
                words.push_back(word);
            }
            word.clear();
            if (*p == '\0') {
                break;
            }
        } else {
            word += *p;
        }
    }
    return words;
}

void RunGame() {
    const EditorSettings& settings = Settings();
    std::vector<std::string> args = LauncherWords(std::getenv(GameLauncherVariable));
    if (args.empty()) {
        ShowMessage(Format("Set %s to the program that runs the game.", GameLauncherVariable),
                    StatusError);
        return;
    }
    const std::vector<std::string> game =
        GameArguments(ExecutableFromStart(settings.doomexe), settings.doomargs);
    // The launcher's words come first, so the launcher receives the game's executable and
    // arguments as its own arguments.
    args.insert(args.end(), game.begin(), game.end());
    // An empty doompath means the directory the editor runs in.
    if (!settings.doompath.empty() && DosChdir(settings.doompath) != 0) {
        ShowMessage(Format("Could not switch to %s!", settings.doompath.c_str()), StatusError);
        // Going back to the start directory before returning means a failed switch leaves the
        // editor where it was.
        DosChdir(settings.startDirectory);
        return;
    }
    FillScreen(0x00, ' ');
    VideoSetMode(VideoText25);
    const int result = DosSpawn(DosFindProgram(args.front()), args);
    ReturnToEditor();
    if (result == -1) {
        RepaintScreen();
        ShowMessage(Format("Could not start %s!", args.front().c_str()), StatusError);
    }
}
