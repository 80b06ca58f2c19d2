#include "startup/run_editor.h"

#include "editor/change_log.h"
#include "editor/change_marks.h"
#include "editor/editor_loop.h"
#include "patch/patch_file.h"
#include "platform/console/console.h"
#include "platform/console/platform.h"
#include "platform/dos/dos.h"
#include "preview/sound_play.h"
#include "screen/editor_state.h"
#include "settings/editor_settings.h"
#include "sound/sb_driver.h"
#include "startup/diff_command.h"
#include "startup/find_game.h"
#include "startup/help_version.h"
#include "startup/read_settings.h"
#include "tables/exe_io.h"
#include "tables/game_tables.h"
#include "tables/version_profile.h"

namespace {

// Start-up, then the editor or the batch work; the exit code. `failure` is
// the code of a run that could not start.
int StartAndRun(int argCount, char** args, int failure) {
    // Allocation also zeroes every table, the thing slots included, before the
    // configuration is read.
    if (!AllocateGameTables(Tables())) {
        ConPrint("Out of memory!\n");
        return failure;
    }
    Settings().startDirectory = DosGetCwd();
    // A setting that could not be read may have named another executable or
    // other offsets: nothing is read or written without it.
    if (!ReadSettings()) {
        ConPrint("Correct Quandrel.ini first: nothing was read or written.\n");
        FreeTables();
        return failure;
    }
    const StartupEnd found = FindGame(argCount, args);
    if (found.editorStarts) {
        EditorLoop();
    }
    FreeTables();
    CloseExecutable();
    return found.exitCode;
}

} // namespace

int RunEditor(int argCount, char** args) {
    if (const std::optional<int> answered = AnswerHelpOrVersion(argCount, args)) {
        return *answered;
    }
    if (!DiffAsked(argCount, args)) {
        return StartAndRun(argCount, args, 1);
    }
    // A comparison prints only itself on standard output; start-up's messages
    // are shown when it could not be made.
    DiffConsole console;
    const int result = StartAndRun(argCount, args, DiffTrouble);
    if (result == DiffTrouble) {
        console.Show();
    }
    return result;
}

bool ResetRun() {
    PlatformReset();
    CloseExecutable();
    ResetVersionProfiles();
    ResetSettings();
    ResetPatchNoticeFunction();
    EditorReset();
    ChangeLogReset();
    ChangeMarksReset();
    SoundPlayReset();
    SbReset();
    return AllocateGameTables(Tables());
}
