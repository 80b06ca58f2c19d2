#include "startup/diff_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "editor/table_fields.h"
#include "patch/default_tables.h"
#include "patch/patch_file.h"
#include "platform/console/format.h"
#include "platform/console/frontend.h"
#include "platform/dos/dos.h"
#include "settings/editor_settings.h"
#include "settings/file_names.h"
#include "tables/exe_io.h"
#include "tables/game_tables.h"
#include "tables/game_version.h"
#include "tables/version_profile.h"

namespace {

// The front end start-up found, and the console output held back meanwhile.
const FrontEnd* gOriginal = nullptr;
FrontEnd gHolding{};
std::string gHeld;

void Problem(const std::string& text) {
    std::fputs((text + "\n").c_str(), stderr);
    std::fflush(stderr);
}

void ShowHeld() {
    if (!gHeld.empty()) {
        std::fputs(gHeld.c_str(), stderr);
        std::fflush(stderr);
        gHeld.clear();
    }
}

void HoldWrite(std::string_view text) {
    gHeld += text;
}
void HoldMoveBack(int) {}
void HoldClearEol() {}

// A question is about to wait for its answer: it must be seen.
bool HoldReadKey(bool wait, PcKey* key) {
    ShowHeld();
    return gOriginal->readKey(wait, key);
}

// Lines of the comparison: standard output, past the holding.
void PrintLine(const std::string& line) {
    const FrontEnd& out = gOriginal != nullptr ? *gOriginal : PlatformFrontEnd();
    out.streamWrite(line + "\n");
}

// A patch notice (a patch of another release) is worth knowing, not output.
void NoticeOnErrors(const Outcome& notice) {
    Problem(notice.message);
}

// The file as given, else in the patch directory.
std::string FindDiffFile(const std::string& file) {
    std::error_code error;
    const std::string given = DosFindPath(file);
    if (std::filesystem::exists(given, error)) {
        return given;
    }
    const std::string inPatchDir = DosFindPath(JoinPath(Settings().patchdir, file));
    return std::filesystem::exists(inPatchDir, error) ? inPatchDir : given;
}

// Reads `file` into `other` (a copy of the run's tables): an executable of
// the running release's size is read at the table offsets, anything else
// loaded as a patch. False after printing why not.
bool ReadOther(const std::string& file, GameTables& other) {
    const std::string path = FindDiffFile(file);
    errno = 0;
    const FileHandle handle = DosOpen(path, "rb");
    if (!handle) {
        Problem("Cannot read " + file + ": " + std::strerror(errno != 0 ? errno : ENOENT) + "!");
        return false;
    }
    // One byte more than an executable holds tells a longer file apart.
    const std::int64_t exeSize = ExecutableSize();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(exeSize > 0 ? exeSize : 0) + 1);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), handle.get()));
    if (std::ferror(handle.get()) != 0) {
        Problem("Cannot read " + file + ": " + std::strerror(errno != 0 ? errno : EIO) + "!");
        return false;
    }
    if (static_cast<std::int64_t>(bytes.size()) == exeSize) {
        if (!TablesFromExecutableImage(other, bytes)) {
            Problem("Cannot read the tables from " + file + "!");
            return false;
        }
        return true;
    }
    SetPatchNoticeFunction(NoticeOnErrors);
    const Outcome loaded = LoadPatchImageInto(other, path, bytes, PatchCaller::Batch);
    ResetPatchNoticeFunction();
    if (!loaded) {
        Problem(loaded.message);
        return false;
    }
    return true;
}

} // namespace

bool IsDiffOption(const std::string& option) {
    return SameIgnoringCase(option, "-diff");
}

bool DiffAsked(int argCount, char** args) {
    const int first = argCount > 1 && args[1][0] != '-' ? 2 : 1; // after the game directory
    return first < argCount && IsDiffOption(args[first]);
}

int DiffOption(const std::string& file) {
    GameTables other;
    if (!AllocateGameTables(other)) {
        Problem("Out of memory!");
        return DiffTrouble;
    }
    if (file.empty()) {
        if (const Outcome loaded = LoadDefaultTables(other); !loaded) {
            if (loaded.message == DefaultPatchMissingLines().front()) {
                for (const std::string& line : DefaultPatchMissingLines()) {
                    Problem(line);
                }
            } else {
                Problem(loaded.message);
            }
            return DiffTrouble;
        }
    } else {
        other = Tables();
        if (!ReadOther(file, other)) {
            return DiffTrouble;
        }
    }
    const std::vector<FieldRef> differences = TableDifferences(other, Tables());
    for (const FieldRef& ref : differences) {
        PrintLine(ChangeLine(other, Tables(), ref));
    }
    const std::size_t count = differences.size();
    PrintLine(Format("%zu difference%s", count, count == 1 ? "" : "s"));
    return count == 0 ? DiffSame : DiffFound;
}

DiffConsole::DiffConsole() {
    gHeld.clear();
    gOriginal = &PlatformFrontEnd();
    gHolding = *gOriginal;
    gHolding.streamWrite = HoldWrite;
    gHolding.streamMoveBack = HoldMoveBack;
    gHolding.streamClearEol = HoldClearEol;
    gHolding.readKey = HoldReadKey;
    PlatformSelectFrontEnd(&gHolding);
}

DiffConsole::~DiffConsole() {
    PlatformSelectFrontEnd(gOriginal);
    gOriginal = nullptr;
    gHeld.clear();
}

void DiffConsole::Show() {
    ShowHeld();
}
