/*
 * Answers a first argument of "--help", "-h" or "--version" by printing the usage text or the
 * version on standard output, and returns the exit code; for any other command line it returns
 * nullopt and leaves start-up to the caller.
 */
#include "startup/help_version.h"

#include <cstdio>
#include <string_view>

#include "program_version.h"

namespace {

// Printed with fputs, not printf, so the text goes out as it stands and needs no escaping of
// percent signs.
constexpr const char* HelpText =
    "Usage: quandrel [doompath] [-load <patchname>] [-save <patchname>]\n"
    "       quandrel [doompath] -diff [<file>]\n"
    "Edits the tables compiled into Doom's DOS executable (things, frames, sounds,\n"
    "sprite names, ammunition, weapons, text strings) full-screen in the terminal,\n"
    "and saves, loads and merges patch files.\n"
    "\n"
    "  doompath            the directory of doom.exe (or doom2.exe) and doom.wad\n"
    "                      (or doom2.wad); else doomexe and doomwad of quandrel.ini,\n"
    "                      else the current directory\n"
    "  -load <patchname>   load a patch file into the executable, then end\n"
    "  -save <patchname>   save the executable's tables as a patch file, then end\n"
    "  -diff [<file>]      print what the executable changes from the default patch\n"
    "                      (or from a patch file or another executable), then end;\n"
    "                      exit 0 when nothing differs, 1 when something does\n"
    "  -h, --help          show this help and end\n"
    "  --version           show the version and end\n"
    "\n"
    "Settings are read from quandrel.ini in the current directory, patch files are\n"
    "kept in its patchdir. In the editor F1 shows the keys. See quandrel(1).\n";

} // namespace

std::optional<int> AnswerHelpOrVersion(int argCount, const char* const* args) {
    // With only the program name, args[1] must not be read.
    if (argCount < 2) {
        return std::nullopt;
    }
    // Only the first argument counts: "quandrel -load x --help" goes on to normal start-up.
    const std::string_view first = args[1];
    if (first == "--help" || first == "-h") {
        std::fputs(HelpText, stdout);
    } else if (first == "--version") {
        std::printf("quandrel %s\n", ProgramVersion);
    } else {
        return std::nullopt;
    }
    // The flush brings out write errors that would otherwise be lost at exit, and ferror also
    // catches an earlier failed fputs or printf; "quandrel --help > /dev/full" thus returns 1.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::perror("quandrel: standard output");
        return 1;
    }
    return 0;
}
