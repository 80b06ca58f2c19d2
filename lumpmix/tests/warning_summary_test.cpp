// Warnings given once per entry: one line per kind at the default verbosity,
// every one in its own words from -v3 on.

#include "base/messages.h"
#include "base/warning_summary.h"
#include "shell/shell.h"
#include "testing/temp_dir.h"
#include "tests/freedoom_fixtures.h"
#include "tests/run_program.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Two warning kinds, each summarised on its own line, keyed by the text that follows the count.
constexpr WarningKind Odd = {"odd entries"};
constexpr WarningKind Empty = {"empty entries"};

// Gives `odd` warnings of the first kind (ODD0, ODD1, ...) and one of the
// second between them, then the command ends as the shell ends it.
ChildResult GiveWarnings(int verbosity, int odd, bool fatal) {
    // Runs in a child so that ResetRun, the verbosity and the warning counts, as well as the
    // process's end, do not reach this test process.
    return RunInChild([=] {
        ResetRun();
        SetVerbosity(verbosity);
        for (int i = 0; i < odd; ++i) {
            const std::string name = "ODD" + std::to_string(i);
            WarnEach(Odd, name.c_str(), "entry %.8s is odd", name.c_str());
            if (i == 0) {
                // The key is VOIDNAME, and %.8s cuts the argument VOIDNAMEX to the same 8
                // characters.
                WarnEach(Empty, "VOIDNAME", "entry %.8s is empty", "VOIDNAMEX");
            }
        }
        if (fatal) {
            // Ends the child here, so the WarningsTell calls are not reached on the fatal cases.
            FatalError("Can't read WAD");
        }
        WarningsTell();
        // The second call prints nothing; each expected text below shows each warning once.
        WarningsTell(); // told once only
    });
}

TEST(WarningSummary, OneLinePerKindBelowVerbosityThreeEveryWarningFromThree) {
    struct Case {
        int verbosity;
        int odd;
        bool fatal;
        std::string err;
    };
    // From -v3 on, each warning keeps its own line, in the order it was given.
    const std::string each = "Warning: ** entry ODD0 is odd **\n"
                             "Warning: ** entry VOIDNAME is empty **\n"
                             "Warning: ** entry ODD1 is odd **\n";
    const Case cases[] = {
        // A kind given once keeps its own words.
        {2, 1, false, "Warning: ** entry ODD0 is odd **\nWarning: ** entry VOIDNAME is empty **\n"},
        {2, 2, false,
         "Warning: ** 2 odd entries: ODD0, ODD1 **\nWarning: ** entry VOIDNAME is empty **\n"},
        {0, 5, false,
         "Warning: ** 5 odd entries: ODD0, ODD1, ODD2, ODD3, ODD4 **\n"
         "Warning: ** entry VOIDNAME is empty **\n"},
        {2, 2380, false,
         "Warning: ** 2380 odd entries: ODD0, ODD1, ODD2, ODD3, ODD4 and 2375 more (-v3 lists "
         "them all) **\nWarning: ** entry VOIDNAME is empty **\n"},
        // The error that ends the run comes after what the run noticed.
        {2, 7, true,
         "Warning: ** 7 odd entries: ODD0, ODD1, ODD2, ODD3, ODD4 and 2 more (-v3 lists them "
         "all) **\nWarning: ** entry VOIDNAME is empty **\n\nError: *** Can't read WAD ***\n"},
        {3, 2, false, each},
        {4, 2, true, each + "\nError: *** Can't read WAD ***\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("-v" + std::to_string(c.verbosity) + " " + std::to_string(c.odd));
        const ChildResult ended = GiveWarnings(c.verbosity, c.odd, c.fatal);
        EXPECT_EQ(ended.exitCode, c.fatal ? 251 : 0);
        EXPECT_EQ(ended.err, c.err);
    }
}

// Splits on newlines; a final newline yields no empty last line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A monster pack of the imp's real frames under a sprite name the game does
// not know, with a lump the main WAD does not have.
TEST(WarningSummary, AMonsterPackOfUnknownSpriteNamesGivesOneLineUntilVerbosityThree) {
    const FreedoomIwad& game = Freedoom2Iwad();
    // The test needs the real game data and is skipped when its file is not installed.
    if (!fs::exists(game.path)) {
        GTEST_SKIP() << game.path << " is missing (Debian package freedoom)";
    }
    const LumpSource iwad(game.path);
    TempDir dir;
    const Bytes main = BuildWadBytes(SmallIwad(iwad, game));
    TestWad pack;
    pack.entries.push_back(Marker("SS_START"));
    std::vector<std::string> renamed;
    for (const std::string& name : iwad.Between("S_START", "S_END")) {
        // rfind at position 0 only tests whether the name starts with TROO.
        if (name.rfind("TROO", 0) == 0) {
            renamed.push_back("NIMP" + name.substr(4));
            pack.entries.push_back(WithData(renamed.back(), iwad.Lump(name)));
        }
    }
    pack.entries.push_back(Marker("SS_END"));
    // Takes the bytes of another lump, under a name the main WAD does not have.
    pack.entries.push_back(WithData("NIMPINFO", iwad.Lump("DEMO1")));
    WriteFileBytes(dir.Path() / "PACK.WAD", BuildWadBytes(pack));
    // More than 30 frames, so the summary has to cut its list after 5 names.
    ASSERT_GT(renamed.size(), 30U);

    for (const int verbosity : {2, 3}) {
        SCOPED_TRACE(verbosity);
        // Written again for each verbosity, since the merge changes this file.
        WriteFileBytes(dir.Path() / "DOOM2.WAD", main);
        RunOptions options;
        options.workDir = dir.Path().string();
        const ChildResult ended =
            RunLumpmix({"-v" + std::to_string(verbosity), "-merge", "PACK.WAD"}, options);
        ASSERT_EQ(ended.exitCode, 0) << ended.err;
        std::vector<std::string> expected;
        if (verbosity == 2) {
            std::string line = "Warning: ** " + std::to_string(renamed.size()) +
                               " sprite frames might be ignored by DOOM:";
            for (std::size_t i = 0; i < 5; ++i) {
                line += (i == 0 ? " " : ", ") + renamed[i];
            }
            // The frame names are listed in the order they came between S_START and S_END.
            expected.push_back(line + " and " + std::to_string(renamed.size() - 5) +
                               " more (-v3 lists them all) **");
        } else {
            for (const std::string& name : renamed) {
                expected.push_back("Warning: ** entry " + name + " might be ignored by DOOM. **");
            }
        }
        // The only warning of its kind, so it keeps its own words at both verbosities.
        expected.push_back("Warning: ** entry NIMPINFO might be ignored by DOOM. **");
        EXPECT_EQ(Lines(ended.err), expected);
    }
}

} // namespace
