#include "startup/find_game.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "patch/patch_file.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/dos/dos.h"
#include "program_version.h"
#include "screen/editor_state.h"
#include "settings/editor_settings.h"
#include "settings/file_names.h"
#include "startup/diff_command.h"
#include "tables/exe_io.h"
#include "tables/game_version.h"
#include "tables/version_profile.h"

namespace {

bool IsYes(int key) {
    return key == 'y' || key == 'Y';
}

// "doom.exe" -> "doom2.exe": the file name's own extension, never a ".exe"
// that happens to occur in a directory name before it.
std::string SecondName(const std::string& name, std::string_view extension) {
    std::string result = name;
    const std::size_t at = result.rfind(extension);
    if (at != std::string::npos) {
        result.insert(at, "2");
    }
    return result;
}

// "not found!", with the system's reason when there is more to it than a
// missing file (a directory, a name too long, no permission).
std::string NotFound() {
    const int error = errno;
    if (error == 0 || error == ENOENT) {
        return "not found!";
    }
    return std::string("not found (") + std::strerror(error) + ")!";
}

// What the run does without the file: end, or go on without it.
enum class WhenMissing { Ends, GoesOn };

// What is printed when a file is missing that the run can do without.
constexpr const char* NoWadText = "No Doom wad file: the editor runs, the previews cannot.\n";

// Finds one of the game's files: the name from the game directory, else the
// configured name, else the plain name in the current directory; when the name
// was not configured, the Doom II name is tried next. `kind` is "exe" or "wad".
// Returns the name that opened, or "" after printing the failure.
template <typename Open>
std::string FindGameFile(const std::string& gameDir, bool haveDir, const std::string& configured,
                         const char* kind, WhenMissing missing, Open open) {
    const auto notFound = [&] {
        if (missing == WhenMissing::GoesOn) {
            ConPrint("%s\n%s", NotFound().c_str(), NoWadText);
            return;
        }
        ConPrint("%s\nCannot find a Doom %s file!\n", NotFound().c_str(), kind);
        PrintUsage();
    };
    const std::string plain = std::string("doom.") + kind;
    const bool useConfigured = !haveDir && !configured.empty();
    std::string name = haveDir ? gameDir + plain : useConfigured ? configured : plain;
    ConPrint("Checking %s for doom.%s...  ", name.c_str(), kind);
    std::string found = DosFindPath(name);
    errno = 0;
    if (!open(found)) {
        if (useConfigured) {
            notFound();
            return "";
        }
        name = SecondName(name, std::string(".") + kind);
        ConPrint("%s\nChecking %s for doom2.%s...", NotFound().c_str(), name.c_str(), kind);
        found = DosFindPath(name);
        errno = 0;
        if (!open(found)) {
            notFound();
            return "";
        }
    }
    ConPrint("found!\n");
    return found;
}

// Recognises the release; false when the user declines an unknown size.
bool RecogniseVersion() {
    const std::int64_t size = ExecutableSize();
    if (const GameVersion* version = GameVersionBySize(size)) {
        SetCurrentProfileIndex(version->profileIndex);
        SetCurrentVersionCode(version->versionCode);
        ConPrint("%s\n", version->startupMessage);
        return true;
    }
    // A "doomsize" of 0 means none was configured, not an empty executable.
    if (Settings().doomsize != 0 && size == Settings().doomsize) {
        ConPrint("Using user-specified Doom size, %ld.", static_cast<long>(size));
        return true;
    }
    ConPrint("Unknown doom.exe file size!\n"
             "You may have a modified Doom.exe file, or you are using an\n"
             "unknown version of Doom.  Do you wish to continue?\n"
             "If you are not positive about this, answer no!\n");
    return IsYes(KeyRead());
}

void SetScreenLastNumbers() {
    const VersionProfile& profile = CurrentProfile();
    EditorSetLastNumbers(profile.thingSlots, profile.weaponCount, profile.frameCount,
                         profile.soundCount, profile.spriteCount, profile.textStringCount);
}

// Asks a question on standard output and takes its line back once answered;
// whether the answer was yes.
bool AnsweredYes(const std::string& question) {
    const int col = ConWhereX();
    const int row = ConWhereY();
    ConPrint("%s  ", question.c_str());
    const int key = KeyRead();
    ConGotoXY(col, row);
    ConClearEol();
    return IsYes(key);
}

// Whether the patch was loaded and the tables written.
bool LoadOption(const std::string& name) {
    ConPrint("Loading patch file:  %s\n\t", name.c_str());
    if (const Outcome writable = ExecutableWritable(); !writable) {
        ConPrint("Cannot write %s: %s!\n", Settings().doomexe.c_str(), writable.message.c_str());
        return false;
    }
    const Outcome loaded = LoadPatch(name, PatchCaller::Batch);
    ConPrint("%s\n", loaded.message.c_str());
    if (!loaded) {
        return false; // a refused patch changed nothing: the executable stays untouched
    }
    // Another program's work on the file is not overwritten unasked.
    if (ExecutableChangedOnDisk() &&
        !AnsweredYes(Settings().doomexe + " changed on disk!  Overwrite?")) {
        ConPrint("Write canceled.\n");
        return false;
    }
    if (const Outcome written = WriteTables(); !written) {
        ConPrint("Cannot write %s: %s!\n", Settings().doomexe.c_str(), written.message.c_str());
        return false;
    }
    return true;
}

// Whether the patch was saved.
bool SaveOption(const std::string& name) {
    ConPrint("Saving patch file:  %s\n\t", name.c_str());
    Outcome saved = SavePatch(name, Overwrite::Ask);
    if (saved.kind == OutcomeKind::FileExists) {
        saved = AnsweredYes("File exists!  Overwrite?")
                    ? SavePatch(name, Overwrite::Yes)
                    : Outcome{OutcomeKind::Cancelled, "Write canceled."};
    }
    ConPrint("%s\n", saved.message.c_str());
    return static_cast<bool>(saved);
}

bool IsLoad(std::string_view option) {
    return SameIgnoringCase(option, "-load");
}

bool IsSave(std::string_view option) {
    return SameIgnoringCase(option, "-save");
}

// Whether the options ask for a patch to be loaded or saved: a run that ends
// before carrying them out must then say so in its exit code.
bool PatchWorkAsked(int next, int argCount, char** args) {
    for (; next < argCount; ++next) {
        if (IsLoad(args[next]) || IsSave(args[next])) {
            return true;
        }
    }
    return false;
}

// The tables of the current profile must lie inside the executable before
// anything is read from it or written to it.
bool TablesFitExecutable() {
    const std::int64_t size = ExecutableSize();
    const std::optional<TablePlace> outside = TableOutsideExecutable(size);
    if (!outside) {
        return true;
    }
    ConPrint("The %s (%s = %lld, %lld bytes) does not lie inside %s (%lld bytes)!\n"
             "Check the offsets in Quandrel.ini.\n",
             outside->name, outside->key, static_cast<long long>(outside->offset),
             static_cast<long long>(outside->bytes), Settings().doomexe.c_str(),
             static_cast<long long>(size));
    return false;
}

// Whether option `at` is "-diff" followed by the file to compare with.
bool DiffHasFile(int at, int argCount, char** args) {
    return at + 1 < argCount && args[at + 1][0] != '-';
}

// Every option with its file name, before any is carried out: a command line
// with a mistake does nothing. "-diff" takes an optional file name and stands
// alone. False after the message and the usage text.
bool OptionsValid(int next, int argCount, char** args) {
    if (next < argCount && IsDiffOption(args[next])) {
        const int after = next + (DiffHasFile(next, argCount, args) ? 2 : 1);
        if (after >= argCount) {
            return true;
        }
        ConPrint("  Cannot parse command \"%s\"!\n", args[after]);
        PrintUsage();
        return false;
    }
    for (; next < argCount; next += 2) {
        if (!IsLoad(args[next]) && !IsSave(args[next])) {
            ConPrint("  Cannot parse command \"%s\"!\n", args[next]);
            PrintUsage();
            return false;
        }
        if (next + 1 >= argCount) {
            ConPrint("  Missing patch file name after \"%s\"!\n", args[next]);
            PrintUsage();
            return false;
        }
    }
    return true;
}

} // namespace

void PrintBanner() {
    ConPrint("\n");
    ConPrint("Welcome to Quandrel v%s, the editor of Doom's executable tables.\n", ProgramVersion);
    ConPrint("Written by the Quandrel team.\n");
    ConPrint("Thanks to everyone who charted the tables of the game's releases.\n");
    ConPrint("Free software: use it, share it, improve it.\n");
}

void PrintUsage() {
    ConPrint("\n  Here is the proper command line syntax for Quandrel:\n\n");
    ConPrint("\tquandrel [doompath] [-load <patchname>] [-save <patchname>]\n");
    ConPrint("\tquandrel [doompath] -diff [<file>]\n\n");
    ConPrint("\tdoompath            optional: specify the path for doom.exe\n");
    ConPrint("\t-load <patchname>   load a new patch file into doom.exe\n");
    ConPrint("\t-save <patchname>   save a patch file of the current doom.exe\n");
    ConPrint("\t-diff [<file>]      list what doom.exe changes from the default patch\n");
    ConPrint("\t                    (or from a patch file or another doom.exe)\n");
}

StartupEnd FindGame(int argCount, char** args) {
    EditorSettings& settings = Settings();
    PrintBanner();

    int next = 1;
    std::string gameDir;
    const bool haveDir = argCount > 1 && args[1][0] != '-';
    if (haveDir) {
        gameDir = JoinPath(args[1], "");
        // The game folder named on the command line is where the game runs.
        settings.doompath = args[1];
        next = 2;
    }
    // A run asked to load or save that ends before doing so fails (exit code
    // 1); a plain start of the editor that stops there ends with 0 (it was
    // asked for nothing more).
    const bool patchWork = PatchWorkAsked(next, argCount, args);
    // A comparison ends as diff does: 2 for any trouble.
    const bool diff = DiffAsked(argCount, args);
    const StartupEnd notDone{false, diff ? DiffTrouble : patchWork ? 1 : 0};
    const StartupEnd failed{false, diff ? DiffTrouble : 1};

    const std::string exe =
        FindGameFile(gameDir, haveDir, settings.doomexe, "exe", WhenMissing::Ends,
                     [](const std::string& path) { return OpenExecutable(path); });
    if (exe.empty()) {
        return failed;
    }
    settings.doomexe = exe;
    if (const Outcome writable = ExecutableWritable(); !writable) {
        ConPrint("%s is read-only (%s): patches can be saved from it, nothing written to it.\n",
                 exe.c_str(), writable.message.c_str());
    }
    // Only the previews need the WAD: without it they say so, all else works.
    settings.doomwad =
        FindGameFile(gameDir, haveDir, settings.doomwad, "wad", WhenMissing::GoesOn,
                     [](const std::string& path) { return DosOpen(path, "rb") != nullptr; });

    if (!RecogniseVersion()) {
        return notDone;
    }
    SetScreenLastNumbers();
    // Tables that cannot be read are no tables to edit, save or write back.
    if (!TablesFitExecutable()) {
        return failed;
    }
    if (!LoadTables()) {
        ConPrint("Cannot read the tables from %s!\n", settings.doomexe.c_str());
        return failed;
    }

    if (!OptionsValid(next, argCount, args)) {
        return failed;
    }
    if (next >= argCount) {
        return StartupEnd{true, 0};
    }
    if (diff) {
        return StartupEnd{false,
                          DiffOption(DiffHasFile(next, argCount, args) ? args[next + 1] : "")};
    }
    StartupEnd batch{false, 0};
    for (; next < argCount; next += 2) {
        const bool done =
            IsLoad(args[next]) ? LoadOption(args[next + 1]) : SaveOption(args[next + 1]);
        if (!done) {
            batch.exitCode = 1;
        }
    }
    return batch;
}
