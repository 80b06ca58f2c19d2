#include "shell/shell.h"

#include "base/interrupts.h"
#include "base/messages.h"
#include "base/names.h"
#include "base/warning_summary.h"
#include "ident/entry_lists.h"
#include "merge/textures.h"
#include "pnames/patch_names.h"
#include "shell/banner.h"
#include "shell/command_table.h"
#include "shell/help_version.h"

#include <cstdlib>
#include <ctime>

namespace {

ShellState state;

constexpr const char* Tips[8] = {
    "Methink it's about time you read the Morvik manual.",
    "Don't be afraid to type a command!",
    "Type -help to see every command and option.",
    "Get the DOOM and HERETIC unofficial specifications!",
    "If you like that prog, send me an e-mail or a postcard!",
    "-wadir tells what every entry of a WAD is.",
    "-restor undoes what -merge, -append or -join changed in place.",
    "-v3 shows more of what is being done, -v0 less.",
};

struct Candidate {
    bool inDoomDir;
    const char* name;
};

constexpr Candidate MainWadCandidates[] = {
    {true, "DOOM"},  {true, "DOOM2"},  {true, "HERETIC"},
    {false, "DOOM"}, {false, "DOOM2"}, {false, "HERETIC"},
};

} // namespace

ShellState& Shell() {
    return state;
}

void ResetRun() {
    state = ShellState{};
    MessagesReset();
    InterruptsReset();
    ListsReset();
    PnamesReset();
    TexturesReset();
}

int TipIndex(std::int64_t seconds) {
    const auto t = static_cast<std::int16_t>(seconds & 0xFFFF);
    return (t + (t >> 4)) & 7;
}

void FindMainWad() {
    for (const Candidate& candidate : MainWadCandidates) {
        const std::string& dir = candidate.inDoomDir ? state.doomDir : std::string(".");
        if (EntryFileExists(state.mainWadPath, dir, candidate.name, "WAD") != 0) {
            return;
        }
    }
    FatalError("Can't find doom.wad, doom2.wad or heretic.wad");
}

int RunShell(int argc, const char* const* argv) {
    if (AnswerHelpOrVersion(argc, argv)) {
        return ExitDone;
    }
    ResetRun();
    ShowBanner();
    if (const char* doomWadDir = std::getenv("DOOMWADDIR")) {
        state.doomDir = doomWadDir;
        Say(2, "Doom directory is %.128s\n", doomWadDir);
    }
    int n = argc - 1;
    if (n > MaxArguments) {
        FatalError("too many arguments");
    }
    const char* const* args = argv + 1;
    while (n > 0) {
        const char* argument = args[0];
        if (argument[0] != '-' && argument[0] != '/') {
            FatalError("%s is not a command", argument);
        }
        const CommandRow& row = CommandFind(argument);
        if (row.argCount > n) {
            FatalError("Usage: %s%s", row.name, row.usage);
        }
        switch (row.kind) {
        case CmdEnd:
            FatalError("Command %s not implemented. Write the code yourself.", argument);
        case CmdImmediate:
            row.handler(n, args);
            return ExitDone;
        case CmdOption:
            row.handler(n, args);
            args += row.argCount;
            n -= row.argCount;
            break;
        case CmdWad:
            FindMainWad();
            row.handler(n, args);
            WarningsTell();
            if (InterruptLate() != 0) {
                Warn("Interrupted while the command was finishing: it was finished");
            }
            return ExitDone;
        }
    }
    Say(1, "%s\n", Tips[TipIndex(static_cast<std::int64_t>(std::time(nullptr)))]);
    return ExitNoCommand;
}
