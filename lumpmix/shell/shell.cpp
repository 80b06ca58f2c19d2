/*
 * Runs the tool: it answers --help and --version, resets every run-wide state, shows the banner,
 * then walks the command line through the command table. Options change the single ShellState and
 * the walk goes on. The first command ends the run, and a WAD command first finds the main WAD by
 * name groups, in the game directory and then the current one. Without any command, a tip is
 * printed and the exit code is 255.
 */
#include "shell/shell.h"

#include "base/files.h"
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

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>

namespace {

ShellState state;

// TipIndex masks its result with 7, so it always indexes one of these eight.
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

// The main WAD's names, looked for in this order: the game's own names in the
// game directory and then in the current one; after them, in the same two
// places, the names today's IWADs go by.
constexpr const char* GameIwadNames[] = {"DOOM.WAD", "DOOM2.WAD", "HERETIC.WAD"};
constexpr const char* TodaysIwadNames[] = {"DOOMU.WAD",  "DOOM1.WAD",     "PLUTONIA.WAD",
                                           "TNT.WAD",    "FREEDOOM2.WAD", "FREEDOOM1.WAD",
                                           "FREEDM.WAD", "HERETIC1.WAD"};

struct NameGroup {
    const char* const* names;
    int count;
};
constexpr NameGroup IwadNameGroups[] = {
    {GameIwadNames, static_cast<int>(std::size(GameIwadNames))},
    {TodaysIwadNames, static_cast<int>(std::size(TodaysIwadNames))},
};

// Adds the words to the text, one space apart, breaking lines before `width`
// columns; a new line begins with `indent`.
void AppendWrapped(std::string& text, const std::string& words, std::size_t width,
                   const std::string& indent) {
    // The column starts after the text's last newline, so wrapping continues a line that is
    // already partly filled.
    const std::size_t lineStart = text.rfind('\n');
    std::size_t column = text.size() - (lineStart == std::string::npos ? 0 : lineStart + 1);
    std::size_t start = 0;
    while (start < words.size()) {
        std::size_t end = words.find(' ', start);
        end = end == std::string::npos ? words.size() : end;
        const std::string word = words.substr(start, end - start);
        const bool spaced = !text.empty() && text.back() != ' ' && text.back() != '\n';
        // A word that would pass `width` starts a new indented line instead; a word longer than
        // the width still goes on a line by itself.
        if (spaced && column + 1 + word.size() > width) {
            text += "\n" + indent;
            column = indent.size();
        } else if (spaced) {
            text += ' ';
            ++column;
        }
        text += word;
        column += word.size();
        start = end + 1;
    }
}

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

// Mixes the low 16 bits with themselves shifted down by 4 and keeps 3 bits: for 0x1234 seconds,
// 4660 + 291 = 4951, and 4951 & 7 = 7.
int TipIndex(std::int64_t seconds) {
    const auto t = static_cast<std::int16_t>(seconds & 0xFFFF);
    return (t + (t >> 4)) & 7;
}

void FindMainWad() {
    // A path given by -main is used as it stands and must open for reading; the search is skipped.
    if (!state.mainWadGiven.empty()) {
        state.mainWadPath = state.mainWadGiven;
        if (FileHandle(std::fopen(state.mainWadPath.c_str(), "rb")) == nullptr) {
            FatalError("Can't open WAD %s for reading: %s", state.mainWadPath.c_str(),
                       std::strerror(errno));
        }
        return;
    }
    // The groups form the outer loop, so every game name is tried in both places before any of
    // today's names: DOOM.WAD, DOOM2.WAD and HERETIC.WAD in the game directory, then the same
    // three in the current one.
    for (const NameGroup& group : IwadNameGroups) {
        for (const bool inDoomDir : {true, false}) {
            const std::string& dir = inDoomDir ? state.doomDir : std::string(".");
            for (int i = 0; i < group.count; ++i) {
                if (FileExistsAnyCase(state.mainWadPath, dir, group.names[i]) != 0) {
                    return;
                }
            }
        }
    }
    FatalError("Can't find doom.wad, doom2.wad or heretic.wad (nor the other names -help lists); "
               "-main <file> names the main WAD");
}

void ShowMainWadSearch() {
    std::string text = "The main WAD is the first found of these (in any letter case):";
    int step = 0;
    for (const NameGroup& group : IwadNameGroups) {
        std::string names;
        for (int i = 0; i < group.count; ++i) {
            names +=
                std::string(i == 0 ? "" : " ") + group.names[i] + (i + 1 < group.count ? "," : "");
        }
        text += "\n  " + std::to_string(++step) + ". ";
        AppendWrapped(text, names + " in the DOOM directory,", 78, "     ");
        text += "\n  " + std::to_string(++step) + ". the same in the current directory";
        // The steps count from 1 to 4, two per group, and only the last one ends with a full stop.
        text += step == 2 * static_cast<int>(std::size(IwadNameGroups)) ? "." : ",";
    }
    text += "\n";
    AppendWrapped(text,
                  "The DOOM directory is $DOOMWADDIR, or the one -doom gives, else the "
                  "current one. -main <file> names the main WAD instead.",
                  78, "");
    Print("%s\n", text.c_str());
}

int RunShell(int argc, const char* const* argv) {
    // Help and version are answered before ResetRun and the banner, so they print only their own
    // text.
    if (AnswerHelpOrVersion(argc, argv)) {
        return ExitDone;
    }
    ResetRun();
    ShowBanner();
    // DOOMWADDIR replaces the "." default, but it is read before the walk, so a -doom option still
    // overrides it.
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
        // argCount includes the argument itself, so "-add" needs n of at least 3.
        if (row.argCount > n) {
            FatalError("Usage: %s%s", row.name, row.usage);
        }
        switch (row.kind) {
        case CmdEnd:
            // FatalError does not return, so this case never falls into the next one.
            FatalError("Command %s not implemented. Write the code yourself.", argument);
        case CmdImmediate:
            row.handler(n, args);
            return ExitDone;
        case CmdOption:
            row.handler(n, args);
            // Only options advance the walk; an option with too few arguments was already stopped
            // by the usage check above.
            args += row.argCount;
            n -= row.argCount;
            break;
        case CmdWad:
            FindMainWad();
            row.handler(n, args);
            WarningsTell();
            // An interrupt that came while the command was finishing is only a warning, since the
            // work was already done.
            if (InterruptLate() != 0) {
                Warn("Interrupted while the command was finishing: it was finished");
            }
            return ExitDone;
        }
    }
    Say(1, "%s\n", Tips[TipIndex(static_cast<std::int64_t>(std::time(nullptr)))]);
    return ExitNoCommand;
}
