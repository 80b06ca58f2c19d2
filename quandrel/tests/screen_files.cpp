/*
 * ScreenFileText renders rows 1 to 50 of a shot into the screen-file format. ShowsScreen then
 * either rewrites the file from that text or compares the two. On a mismatch it writes the shot to
 * a scratch file and runs diff on it in a child process to build the failure text.
 */
#include "screen_files.h"

#include <cstdlib>
#include <vector>

#include "testing/child_process.h"
#include "testing/temp_dir.h"

namespace {

std::string FileText(const std::string& path) {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

} // namespace

std::string ScreenFileText(const ScreenShot& shot) {
    std::string text;
    std::string blankRows;
    // Every row adds a newline to blankRows. A non-empty row drops the one for itself and writes
    // the rest as empty lines before it, so blank rows at the end are never written: rows "a", "",
    // "b" give "a\n\nb\n".
    for (int row = 1; row <= 50; ++row) {
        const std::string line = shot.Row(row);
        blankRows += "\n";
        if (!line.empty()) {
            text += blankRows.substr(1) + line + "\n";
            blankRows.clear();
        }
    }
    return text;
}

testing::AssertionResult ShowsScreen(const ScreenShot& shot, const std::string& name) {
    const std::string path = std::string(QUANDREL_SCREENS_DIR) + "/" + name + ".txt";
    const std::string actual = ScreenFileText(shot);
    if (std::getenv("QUANDREL_UPDATE_SCREENS") != nullptr) {
        WriteFileBytes(path, Bytes(actual));
        // Reading the file back catches a write that did not land.
        if (FileText(path) != actual) {
            return testing::AssertionFailure() << "cannot write " << path;
        }
        return testing::AssertionSuccess();
    }
    const std::string expected = FileText(path);
    if (actual == expected) {
        return testing::AssertionSuccess();
    }
    const TempDir scratch;
    ChildRequest diff;
    diff.argv = {"/usr/bin/diff", "-u",    "--label", "screens/" + name + ".txt",
                 "--label",       "shown", path,      scratch.Write("shown.txt", Bytes(actual))};
    const ChildResult result = RunChild(diff);
    // If diff could not be started, the shot's own text is shown instead.
    return testing::AssertionFailure() << "the screen differs from screens/" << name << ".txt:\n"
                                       << (result.started ? result.out : actual);
}
