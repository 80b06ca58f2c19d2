/*
 * Tests the command-line shell by running the built program and comparing its output: the banner,
 * the tip shown when no command is given, options and verbosity, the help and syntax texts, prefix
 * matching of command rows, fatal usage errors, the tip index and the search for the main WAD.
 * Most tests strip BannerText() from the front of standard output before comparing the rest.
 * MainWadSearch instead calls FindMainWad in a child process with a chosen game directory and
 * current directory, and prints the path it settles on.
 */
#include "base/messages.h"
#include "shell/command_table.h"
#include "shell/shell.h"
#include "testing/temp_dir.h"
#include "tests/run_program.h"
#include "tests/wad_builder.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

std::string Framed(const std::string& text) {
    return "\nError: *** " + text + " ***\n";
}

// The tips the program may print; which one depends on the time, so the tests accept any of them.
const char* const TipTexts[] = {
    "Methink it's about time you read the Morvik manual.",
    "Don't be afraid to type a command!",
    "Type -help to see every command and option.",
    "Get the DOOM and HERETIC unofficial specifications!",
    "If you like that prog, send me an e-mail or a postcard!",
    "-wadir tells what every entry of a WAD is.",
    "-restor undoes what -merge, -append or -join changed in place.",
    "-v3 shows more of what is being done, -v0 less.",
};

// True only when the text is one whole tip plus its newline, so any further output fails the
// check.
bool IsTipLine(const std::string& text) {
    for (const char* tip : TipTexts) {
        if (text == std::string(tip) + "\n") {
            return true;
        }
    }
    return false;
}

TEST(Banner, OpensEveryRunAndNamesTheVersion) {
    const std::string banner = BannerText();
    // rfind at position 0 is a starts-with test.
    EXPECT_EQ(banner.rfind("\nLumpmix V3.3", 0), 0u);
    const std::string tail = " \n \n\nLumpmix -help      will give you the available commands\n\n";
    ASSERT_GE(banner.size(), tail.size());
    EXPECT_EQ(banner.substr(banner.size() - tail.size()), tail);
    // The first line, an empty line, six credit lines, then the tail.
    EXPECT_EQ(std::count(banner.begin(), banner.end(), '\n'), 2 + 1 + 6 + 5);
}

TEST(Shell, WithoutACommandPrintsATipAndEndsWith255) {
    // With no arguments: the banner, a tip, exit code 255 and nothing on standard error.
    const ChildResult ended = RunLumpmix({});
    EXPECT_EQ(ended.exitCode, 255);
    EXPECT_EQ(ended.err, "");
    ASSERT_EQ(ended.out.rfind(BannerText(), 0), 0u);
    EXPECT_TRUE(IsTipLine(ended.out.substr(BannerText().size()))) << ended.out;
}

TEST(Shell, OptionsAloneTakeEffectThenTheTip) {
    // "/flats" shows that '/' works as the option sign; each option prints its effect, in order,
    // before the tip.
    const ChildResult ended = RunLumpmix({"-v3", "-sprites", "/flats", "-doom", "somewhere"});
    EXPECT_EQ(ended.exitCode, 255);
    const std::string said = "Verbosity level is 3.\nSelecting SPRITES\nSelecting FLATS\n"
                             "The Doom directory is somewhere.\n";
    const std::string rest = ended.out.substr(BannerText().size());
    ASSERT_EQ(rest.rfind(said, 0), 0u) << rest;
    EXPECT_TRUE(IsTipLine(rest.substr(said.size())));
}

TEST(Shell, VerbosityZeroSilencesTheTipButNotTheBanner) {
    const ChildResult ended = RunLumpmix({"-v0"});
    EXPECT_EQ(ended.exitCode, 255);
    // At verbosity 0 the output is exactly the banner, so the tip is what gets silenced.
    EXPECT_EQ(ended.out, BannerText());
}

TEST(Shell, VerbosityDigitIsClampedButShownAsTyped) {
    const std::string joke = "\nI'm sure you feel frustrated now...\n";
    // The joke is said at level 1, so it shows what level was stored.
    const std::pair<std::string, std::string> cases[] = {
        {"-v5", "Verbosity level is 5.\n" + joke},
        {"-v1", "Verbosity level is 1.\n" + joke},
        {"-vx", "Verbosity level is x.\n" + joke},
        {"-v", ""},
        {"-v0", ""},
    };
    // -v5 and -vx echo the typed character yet still let the joke print, so a level of at least 1
    // was stored; a bare -v prints nothing, like -v0.
    for (const auto& [arg, said] : cases) {
        const ChildResult ended = RunLumpmix({arg, "-pir8"});
        EXPECT_EQ(ended.exitCode, 0) << arg;
        EXPECT_EQ(ended.out, BannerText() + said) << arg;
    }
}

TEST(Shell, HelpListsEveryDocumentedRow) {
    // The help text is compared in full, from the first row to the notes on the search order.
    const ChildResult ended = RunLumpmix({"/help", "-v0"});
    EXPECT_EQ(ended.exitCode, 0);
    EXPECT_EQ(ended.out, BannerText() +
                             "Help for Lumpmix:\n"
                             "-syntax\t\n  To print the syntax of WAD creation directives.\n"
                             "-doom <dir>\t(Optional)\n  To indicate the directory of DOOM.\n"
                             "-heretic <dir>\t(Optional)\n  To indicate the directory of HERETIC.\n"
                             "-main <file>\t(Optional)\n  To name the main WAD by its path.\n"
                             "-help\t\n  To print the command list.\n"
                             "-sprites\t(Optional)\n  To select sprites.\n"
                             "-flats\t(Optional)\n  To select flats.\n"
                             "-v@\t(Optional)\n  To set verbose level to @ [0-5].\n"
                             "-wadir <In.wad>\t\n  To list and identify entries in a WAD.\n"
                             "-add <Incomplete.wad> <Out.wad>\t\n"
                             "  To add sprites&flats of a PWAD to those of DOOM.\n"
                             "-append <Incomplete.wad>\t\n"
                             "  To append sprites&flats of DOOM to a PWAD.\n"
                             "-join <Incomplete.wad> <In.wad>\t\n"
                             "  To append sprites&flats of DOOM to a PWAD.\n"
                             "-merge <In.wad>\t\n  To merge DOOM.WAD and a PWAD.\n"
                             "-restor\t\n  To restore DOOM.WAD and the PWAD.\n"
                             "The main WAD is the first found of these (in any letter case):\n"
                             "  1. DOOM.WAD, DOOM2.WAD, HERETIC.WAD in the DOOM directory,\n"
                             "  2. the same in the current directory,\n"
                             "  3. DOOMU.WAD, DOOM1.WAD, PLUTONIA.WAD, TNT.WAD, FREEDOOM2.WAD,\n"
                             "     FREEDOOM1.WAD, FREEDM.WAD, HERETIC1.WAD in the DOOM directory,\n"
                             "  4. the same in the current directory.\n"
                             "The DOOM directory is $DOOMWADDIR, or the one -doom gives, else the "
                             "current\none. -main <file> names the main WAD instead.\n");
}

TEST(Shell, SyntaxPrintsThePwadFormatNotes) {
    // "-ignored" follows the command and causes no error.
    const ChildResult ended = RunLumpmix({"-syntax", "-ignored"});
    EXPECT_EQ(ended.exitCode, 0);
    const std::string notes = ended.out.substr(BannerText().size());
    EXPECT_EQ(notes.rfind("To work with this progam, your PWAD must respect this format:\n"
                          "- Either S_START or SS_START before the first SPRITE entry\n",
                          0),
              0u);
    // Ten lines in all; the opening lines and the warning are checked word for word.
    EXPECT_EQ(std::count(notes.begin(), notes.end(), '\n'), 10);
    EXPECT_NE(notes.find("\nWarning:\nA flat declared in a PWAD takes the place of the flat of "
                         "its name;\nnew flats are put at the end of the FLAT list. You can "
                         "replace\nall of an animation of FLATs or only part of it.\n"),
              std::string::npos);
}

TEST(Shell, RowsAreMatchedByPrefixInTableOrder) {
    // A row matches when its name is a prefix of the argument after the '-' or '/' sign,
    // case-sensitively, and the first match in table order wins: "-heretic" finds "her" and not
    // "h", while "-hx" still finds "h". "-do" and "-H" match no row and get the end row, whose
    // name is empty.
    const std::pair<std::string, std::string> cases[] = {
        {"-h", "h"},         {"-help", "h"},  {"-hx", "h"},        {"-her", "her"},
        {"-heretic", "her"}, {"/wad", "wad"}, {"-wadirx", "wad"},  {"-v3", "v"},
        {"-verbose", "v"},   {"-syn", "syn"}, {"-restore", "res"}, {"-do", ""},
        {"-H", ""},          {"-", ""},
    };
    for (const auto& [arg, name] : cases) {
        EXPECT_STREQ(CommandFind(arg.c_str()).name, name.c_str()) << arg;
    }
    EXPECT_EQ(CommandFind("-do").kind, CmdEnd);
}

TEST(Shell, CommandLineMistakesAreFatal) {
    // 31 arguments are one too many; 30 are accepted and end like a run without a command.
    std::vector<std::string> thirtyOne(31, "-v2");
    std::vector<std::string> thirty(30, "-v0");
    // "help" lacks the sign, "-v 3" shows that -v takes no separate value, and unknown rows or
    // missing values are fatal with exit code 251.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"help"}, "help is not a command"},
        {{"-v", "3"}, "3 is not a command"},
        {{"-do"}, "Command -do not implemented. Write the code yourself."},
        {{"-v2", "-Help"}, "Command -Help not implemented. Write the code yourself."},
        {{"-add", "x.wad"}, "Usage: add <Incomplete.wad> <Out.wad>"},
        {{"-doom"}, "Usage: doom <dir>"},
        {thirtyOne, "too many arguments"},
    };
    for (const auto& [args, message] : cases) {
        const ChildResult ended = RunLumpmix(args);
        EXPECT_EQ(ended.exitCode, 251) << args[0];
        EXPECT_EQ(ended.err, Framed(message)) << args[0];
    }
    const ChildResult ended = RunLumpmix(thirty);
    EXPECT_EQ(ended.exitCode, 255);
}

TEST(Shell, ArgumentsAfterACommandAreNotWalked) {
    // The joke still prints, so the -v0 after the command had no effect, and "junk" is never
    // checked.
    const ChildResult ended = RunLumpmix({"-pir8", "-v0", "junk"});
    EXPECT_EQ(ended.exitCode, 0);
    EXPECT_EQ(ended.out, BannerText() + "\nI'm sure you feel frustrated now...\n");
}

TEST(Shell, TipIndexMixesTheLowBitsOfTheTime) {
    // The index takes the low 16 bits of the seconds as a signed value, adds that value shifted
    // right by 4, and keeps the low 3 bits. For 0xFFFF: -1 + -1 = -2, and -2 & 7 is 6; for 16: 16
    // + 1 = 17, and 17 & 7 is 1.
    const std::pair<std::int64_t, int> cases[] = {{0, 0},
                                                  {1, 1},
                                                  {16, 1},
                                                  {0x12345, (0x2345 + 0x234) & 7},
                                                  {0xFFFF, (-1 + -1) & 7},
                                                  {0x18000, (-32768 + (-32768 >> 4)) & 7}};
    for (const auto& [seconds, index] : cases) {
        EXPECT_EQ(TipIndex(seconds), index) << seconds;
    }
}

// The error printed when no candidate main WAD is found.
const std::string NotFound = "Can't find doom.wad, doom2.wad or heretic.wad (nor the other names "
                             "-help lists); -main <file> names the main WAD";

class MainWadSearch : public ::testing::Test {
  protected:
    // Runs the search in a child whose current directory is `work`.
    ChildResult Search(const std::string& doomDir) { return Search(doomDir, work.Path()); }
    // Sets verbosity 0 so that the path is the only output, resets the run, points the game
    // directory at doomDir and prints what FindMainWad chose; a failed chdir exits with 127.
    ChildResult Search(const std::string& doomDir, const std::filesystem::path& current) {
        return RunInChild([&] {
            SetVerbosity(0);
            if (chdir(current.c_str()) != 0) {
                std::_Exit(127);
            }
            ResetRun();
            Shell().doomDir = doomDir;
            FindMainWad();
            Print("%s", Shell().mainWadPath.c_str());
        });
    }
    TempDir game;
    TempDir work;
};

TEST_F(MainWadSearch, TriesTheGameDirectoryFirstThenTheCurrentOne) {
    work.Write("DOOM.WAD", {1});
    game.Write("heretic.wad", {1});
    // heretic.wad in the game directory beats DOOM.WAD in the current one, because the whole first
    // group is tried in the game directory before the current one.
    EXPECT_EQ(Search(game.Path().string()).out, (game.Path() / "heretic.wad").string());
    game.Write("Doom2.Wad", {1});
    // Doom2.Wad comes ahead of heretic.wad in the list, and the path keeps the case it has on
    // disk.
    EXPECT_EQ(Search(game.Path().string()).out, (game.Path() / "Doom2.Wad").string());
    // A game directory without a main WAD falls back to ".".
    EXPECT_EQ(Search((game.Path() / "nothing").string()).out, "./DOOM.WAD");
}

TEST_F(MainWadSearch, TodaysIwadNamesComeAfterTheGamesOwnWhateverTheirCase) {
    struct Case {
        std::vector<std::string> inGame; // the files of the game directory
        std::vector<std::string> inWork; // the files of the current directory
        std::string found;               // "game/..." or "work/..."
    };
    // The cases trace the four groups: plutonia.wad in the game directory (group 3) loses to
    // DOOM2.WAD in the current one (group 2), freedm.wad in the game directory (group 3) beats
    // freedoom1.wad in the current one (group 4), and names without the .wad extension match
    // nothing.
    const Case cases[] = {
        {{"freedoom2.wad"}, {}, "game/freedoom2.wad"},
        {{"FreeDoom1.WAD", "tnt.wad"}, {}, "game/tnt.wad"},
        {{"plutonia.wad"}, {"DOOM2.WAD"}, "work/DOOM2.WAD"},
        {{"heretic1.wad"}, {"doom.wad"}, "work/doom.wad"},
        {{"freedm.wad"}, {"freedoom1.wad"}, "game/freedm.wad"},
        {{"doom1.wad"}, {"doomu.wad"}, "game/doom1.wad"},
        {{}, {"freedoom1.wad", "freedoom2.wad"}, "work/freedoom2.wad"},
        {{"freedoom"}, {"freedoom1"}, ""},
    };
    for (const Case& c : cases) {
        const TempDir gameDir;
        const TempDir workDir;
        for (const std::string& name : c.inGame) {
            gameDir.Write(name, {1});
        }
        for (const std::string& name : c.inWork) {
            workDir.Write(name, {1});
        }
        const ChildResult ended = Search(gameDir.Path().string(), workDir.Path());
        // A match in the game directory comes back as an absolute path, a match in the current
        // directory as "./name".
        std::string found = c.found;
        if (found.rfind("game/", 0) == 0) {
            found = (gameDir.Path() / found.substr(5)).string();
        } else if (found.rfind("work/", 0) == 0) {
            found = "./" + found.substr(5);
        }
        EXPECT_EQ(ended.out, found) << c.found;
        // An empty expected path means no WAD was found, which is fatal with exit code 251.
        EXPECT_EQ(ended.exitCode, found.empty() ? 251 : 0) << c.found;
    }
}

TEST_F(MainWadSearch, MainNamesTheMainWadByItsPath) {
    game.Write("DOOM2.WAD", {1});
    // A name with a space checks that the path is taken whole.
    const std::string own = work.Write("my iwad.wad", {1});
    RunOptions options;
    options.workDir = work.Path().string();
    // DOOMWADDIR holds DOOM2.WAD, which -main must override.
    options.setEnv["DOOMWADDIR"] = game.Path().string();
    // -wadir of a file that is no WAD: the error names the main WAD it tried.
    const ChildResult named = RunLumpmix({"-main", own, "-wadir"}, options);
    EXPECT_EQ(named.exitCode, 251);
    EXPECT_NE(named.out.find("The main WAD is " + own + ".\n"), std::string::npos);
    EXPECT_NE(named.err.find(own), std::string::npos) << named.err;
    // "-mai" is a prefix of the row and works; the named file is opened directly, so a missing one
    // fails at the open.
    const ChildResult missing = RunLumpmix({"-mai", "gone.wad", "-wadir"}, options);
    EXPECT_EQ(missing.exitCode, 251);
    EXPECT_EQ(missing.err,
              Framed("Can't open WAD gone.wad for reading: No such file or directory"));
    const ChildResult usage = RunLumpmix({"-main"}, options);
    EXPECT_EQ(usage.err, Framed("Usage: main <file>"));
}

TEST_F(MainWadSearch, FailsWhenNoCandidateOpens) {
    const ChildResult ended = Search(game.Path().string());
    EXPECT_EQ(ended.exitCode, 251);
    EXPECT_EQ(ended.err, Framed(NotFound));
}

TEST_F(MainWadSearch, EveryWadCommandNeedsAMainWad) {
    // Both directories are empty, so each WAD command fails the search before it touches x.wad,
    // and the output still reports the game directory taken from DOOMWADDIR.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-wadir", "x.wad"}, {"-restor", "x.wad"}, {"-merge", "x.wad"}}) {
        RunOptions options;
        options.workDir = work.Path().string();
        options.setEnv["DOOMWADDIR"] = game.Path().string();
        const ChildResult ended = RunLumpmix(args, options);
        EXPECT_EQ(ended.exitCode, 251) << args[0];
        EXPECT_EQ(ended.err, Framed(NotFound)) << args[0];
        EXPECT_NE(ended.out.find("Doom directory is " + game.Path().string() + "\n"),
                  std::string::npos);
    }
}

} // namespace
