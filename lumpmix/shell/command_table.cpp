/*
 * Defines the ordered table of options and commands that RunShell walks, with one handler per row.
 * Option handlers change the shared ShellState from Shell(), and command handlers pass its main
 * WAD path and selection mask on to the listing, merge and restore code. CommandFind picks the
 * first row whose name is a prefix of the argument, so the order of the rows decides where a
 * shortened argument goes.
 */
#include "shell/command_table.h"

#include "base/messages.h"
#include "ident/listing.h"
#include "merge/merge_commands.h"
#include "shell/banner.h"
#include "shell/shell.h"
#include "wad/restore.h"

#include <cstring>

namespace {

constexpr const char* SyntaxLines[] = {
    "To work with this progam, your PWAD must respect this format:",
    "- Either S_START or SS_START before the first SPRITE entry",
    "- Either S_END or SS_END after the last SPRITE entry",
    "- Either F_START or FF_START before the first FLAT entry",
    "- Either F_END or FF_END after the last FLAT entry",
    "This is the format the game itself reads from PWADs, so other WAD tools accept it too.",
    "Warning:",
    "A flat declared in a PWAD takes the place of the flat of its name;",
    "new flats are put at the end of the FLAT list. You can replace",
    "all of an animation of FLATs or only part of it.",
};

void DoSyntax(int, const char* const*) {
    for (const char* line : SyntaxLines) {
        Print("%s\n", line);
    }
}

void DoPirate(int, const char* const*) {
    Say(1, "\n");
    Say(1, "I'm sure you feel frustrated now...\n");
}

// args[1] is always present because RunShell checks the row's argCount of 2 before calling;
// -heretic uses this same handler.
void DoDoomDir(int, const char* const* args) {
    Shell().doomDir = args[1];
    Say(1, "The Doom directory is %s.\n", args[1]);
}

void DoMainWad(int, const char* const* args) {
    Shell().mainWadGiven = args[1];
    Say(1, "The main WAD is %s.\n", args[1]);
}

void DoHelp(int, const char* const*);

// Each selection option clears the other kind's bit, so giving both -sprites and -flats leaves
// neither of them selected.
void DoSprites(int, const char* const*) {
    Shell().selectMask &= static_cast<SelectMask>(~SelectFlats);
    Say(1, "Selecting SPRITES\n");
}

void DoFlats(int, const char* const*) {
    Shell().selectMask &= static_cast<SelectMask>(~SelectSprites);
    Say(1, "Selecting FLATS\n");
}

void DoVerbosity(int, const char* const* args) {
    // The character after the "v"; a missing one (the NUL) counts as a
    // value below 0 and so sets level 0.
    const char digit = args[0][2];
    // For "-v3" the digit is '3' and level 3 is set; a digit above 4 is clamped by SetVerbosity.
    SetVerbosity(digit - '0');
    Say(1, "Verbosity level is %c.\n", digit);
}

void DoWadir(int n, const char* const* args) {
    ListWadDirectory(Shell().mainWadPath.c_str(), n >= 2 ? args[1] : nullptr, Shell().selectMask);
}

// The row's usage puts the incomplete PWAD first and the output second, while CommandAdd takes the
// output first.
void DoAdd(int, const char* const* args) {
    CommandAdd(args[2], Shell().mainWadPath.c_str(), args[1], Shell().selectMask);
}

void DoAppend(int, const char* const* args) {
    CommandAppend(Shell().mainWadPath.c_str(), args[1], Shell().selectMask);
}

void DoJoin(int, const char* const* args) {
    CommandJoin(Shell().mainWadPath.c_str(), args[1], args[2], Shell().selectMask);
}

void DoMerge(int, const char* const* args) {
    CommandMerge(Shell().mainWadPath.c_str(), args[1], Shell().selectMask);
}

// Without an argument, the main WAD itself is restored.
void DoRestore(int n, const char* const* args) {
    CommandRestore(n >= 2 ? args[1] : Shell().mainWadPath.c_str());
}

// Order matters here. "-h" passes syn, pir8, doo, her ("h" against "her" differs) and mai before
// it matches the "h" row, and "-heretic" reaches "her" before "h" can take it. The name plus the
// usage spells the full command, as "doo" + "m <dir>".
constexpr CommandRow Rows[] = {
    {CmdImmediate, 1, "syn", DoSyntax, "tax", "print the syntax of WAD creation directives"},
    {CmdImmediate, 1, "pir8", DoPirate, "", nullptr},
    {CmdOption, 2, "doo", DoDoomDir, "m <dir>", "indicate the directory of DOOM"},
    {CmdOption, 2, "her", DoDoomDir, "etic <dir>", "indicate the directory of HERETIC"},
    {CmdOption, 2, "mai", DoMainWad, "n <file>", "name the main WAD by its path"},
    {CmdImmediate, 1, "h", DoHelp, "elp", "print the command list"},
    {CmdOption, 1, "spr", DoSprites, "ites", "select sprites"},
    {CmdOption, 1, "fla", DoFlats, "ts", "select flats"},
    {CmdOption, 1, "v", DoVerbosity, "@", "set verbose level to @ [0-5]"},
    {CmdWad, 1, "wad", DoWadir, "ir <In.wad>", "list and identify entries in a WAD"},
    {CmdWad, 3, "add", DoAdd, " <Incomplete.wad> <Out.wad>",
     "add sprites&flats of a PWAD to those of DOOM"},
    {CmdWad, 2, "app", DoAppend, "end <Incomplete.wad>", "append sprites&flats of DOOM to a PWAD"},
    {CmdWad, 3, "joi", DoJoin, "n <Incomplete.wad> <In.wad>",
     "append sprites&flats of DOOM to a PWAD"},
    {CmdWad, 2, "mer", DoMerge, "ge <In.wad>", "merge DOOM.WAD and a PWAD"},
    {CmdWad, 1, "res", DoRestore, "tor", "restore DOOM.WAD and the PWAD"},
    {CmdEnd, 0, "", nullptr, "", ""},
};

// The pir8 row has no help text, so it stays out of this list.
void DoHelp(int, const char* const*) {
    Print("Help for %s:\n", ProgramName);
    for (const CommandRow* row = Rows; row->kind != CmdEnd; ++row) {
        if (row->help == nullptr) {
            continue;
        }
        Print("-%s%s\t%s\n", row->name, row->usage, row->kind == CmdOption ? "(Optional)" : "");
        Print("  To %s.\n", row->help);
    }
    ShowMainWadSearch();
}

} // namespace

const CommandRow* CommandTable() {
    return Rows;
}

const CommandRow& CommandFind(const char* argument) {
    const CommandRow* row = Rows;
    for (; row->kind != CmdEnd; ++row) {
        // argument + 1 skips the leading "-" or "/", and only the length of the row name is
        // compared, so "-merge" and "-mer" both match "mer". An argument that matches no row gets
        // the CmdEnd row, because the loop stops there before comparing.
        if (std::strncmp(argument + 1, row->name, std::strlen(row->name)) == 0) {
            break;
        }
    }
    return *row;
}
