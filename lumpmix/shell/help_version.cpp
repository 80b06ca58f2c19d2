/*
 * Answers --help, -h and --version given as the first argument. It prints a usage text built
 * partly from the command table's rows, then checks that standard output took the text.
 */
#include "shell/help_version.h"

#include "base/messages.h"
#include "program_version.h"
#include "shell/command_table.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// The rows of one kind of the command table (which the -help command lists
// too), one a line: the full name with its arguments, then what it does.
void PrintRows(bool options) {
    for (const CommandRow* row = CommandTable(); row->kind != CmdEnd; ++row) {
        if (row->help != nullptr && (row->kind == CmdOption) == options) {
            // The full option name as -help also shows it: "-doo" plus "m <dir>" gives "-doom
            // <dir>".
            const std::string name = std::string("-") + row->name + row->usage;
            Print("  %-32s %s\n", name.c_str(), row->help);
        }
    }
}

void PrintHelp() {
    Print("Usage: lumpmix [options] command [arguments]\n"
          "Lists and identifies the entries of WAD files, and adds the sprites, flats,\n"
          "wall patches, textures and other entries of a patch WAD to those of the\n"
          "game's main WAD (DOOM.WAD, DOOM2.WAD or HERETIC.WAD, then the names of\n"
          "today's IWADs such as FREEDOOM2.WAD, each looked for in $DOOMWADDIR or the\n"
          "-doom directory, then in the current one; -help lists them in order), or\n"
          "the one -main names.\n"
          "\nOptions, before the command:\n");
    PrintRows(true);
    Print("\nCommands, one a run (names may be shortened: -wad for -wadir, ...):\n");
    PrintRows(false);
    // These two forms are not table rows, so they are printed by hand in the same column layout.
    Print("  %-32s %s\n  %-32s %s\n", "-h, --help", "show this help (first argument only)",
          "--version", "show the version (first argument only)");
    Print("\nExit codes: 0 after a command, 255 without one, 251 after an error,\n"
          "246 after an internal error. See lumpmix(1).\n");
}

} // namespace

bool AnswerHelpOrVersion(int argc, const char* const* argv) {
    if (argc < 2) {
        return false;
    }
    // Only the first argument is looked at; anything else, including a later -help, is left to the
    // command table.
    const std::string_view first = argv[1];
    if (first == "--help" || first == "-h") {
        PrintHelp();
    } else if (first == "--version") {
        Print("lumpmix %s\n", ProgramVersion);
    } else {
        return false;
    }
    // Flushing here and checking the stream's error flag catches a failed write, such as one to a
    // full disk, before success is reported.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        FatalError("Cannot write to standard output: %s", std::strerror(errno));
    }
    return true;
}
