/*
 * Drives start-up both in-process and as a separate program, and checks what the user sees and
 * what ends up on disk. The fixture moves into a fresh temporary directory and queues key presses
 * through the headless front end. It then calls FindGame or ReadSettings and keeps the captured
 * text. ResetRun clears the stored settings, the profile and the open executable, so a case must
 * call it before it searches again. Later tests launch the built binary with RunProgram to check
 * exit codes, untouched executables and patches, the flush order around the patch rename, and
 * which shared libraries a batch run loads.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/frontends/headless.h"
#include "settings/editor_settings.h"
#include "startup/find_game.h"
#include "startup/read_settings.h"
#include "startup/run_editor.h"
#include "tables/exe_io.h"
#include "tables/game_tables.h"
#include "tables/le_bytes.h"
#include "tables/version_profile.h"
#include "test_files.h"

namespace {

// Expected usage text, printed after a failed search or a bad option; tests append it to the error
// line they expect, so the wording must match what FindGame prints exactly.
const std::string Usage =
    "\n  Here is the proper command line syntax for Quandrel:\n\n"
    "\tquandrel [doompath] [-load <patchname>] [-save <patchname>]\n"
    "\tquandrel [doompath] -diff [<file>]\n\n"
    "\tdoompath            optional: specify the path for doom.exe\n"
    "\t-load <patchname>   load a new patch file into doom.exe\n"
    "\t-save <patchname>   save a patch file of the current doom.exe\n"
    "\t-diff [<file>]      list what doom.exe changes from the default patch\n"
    "\t                    (or from a patch file or another doom.exe)\n";

// Runs start-up in-process inside a fresh directory, keys from a script.
class StartupTest : public ::testing::Test {
  protected:
    // Each test works relative to its own temporary directory, so the doom.exe or quandrel.ini it
    // writes is what FindGame and ReadSettings find; ResetRun starts every test from cleared
    // global state.
    void SetUp() override {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        ASSERT_TRUE(ResetRun());
    }
    // Returns to the previous directory and clears the global state again, so no open executable
    // or changed setting carries over into the next test.
    void TearDown() override {
        std::filesystem::current_path(previous);
        ASSERT_TRUE(ResetRun());
    }

    void WriteText(const std::string& name, const std::string& text) {
        WriteFileBytes(dir / name, std::vector<std::uint8_t>(text.begin(), text.end()));
    }

    // FindGame with these arguments; its outcome, also in `found`, the output in `output`.
    StartupEnd Find(std::vector<std::string> args, const std::string& keys = "") {
        // Keys are queued before FindGame so that any prompt it shows, such as the unknown-size
        // question or the overwrite question, reads them in order.
        HeadlessStart(keys);
        // FindGame sees the list as a real command line: the program name takes argv[0] and the
        // test's first argument becomes argv[1].
        args.insert(args.begin(), "quandrel");
        std::vector<char*> argv;
        for (std::string& arg : args) {
            // The pointers point into the strings of args, which lives until this method returns,
            // so they stay valid for the whole FindGame call.
            argv.push_back(arg.data());
        }
        found = FindGame(static_cast<int>(argv.size()), argv.data());
        output = HeadlessOutput();
        // Everything after the banner's five lines.
        const std::size_t banner = output.find("Free software: use it, share it, improve it.\n");
        // The marker line is 45 characters including its newline, so the substring starts at the
        // line after it; without the marker, the whole output is compared.
        afterBanner = banner == std::string::npos ? output : output.substr(banner + 45);
        return found;
    }

    // Writes the text as quandrel.ini in the test directory, reads it with ReadSettings, keeps the
    // printed messages in output and returns ReadSettings' result.
    bool ReadIni(const std::string& text) {
        WriteText("quandrel.ini", text);
        HeadlessStart("");
        const bool read = ReadSettings();
        output = HeadlessOutput();
        return read;
    }

    TempDir dir;
    std::filesystem::path previous;
    std::string output;
    std::string afterBanner;
    // Outcome of the last Find; the tests check exitCode only when editorStarts is false.
    StartupEnd found;
};

} // namespace

TEST_F(StartupTest, SearchesDoomThenDoom2InTheCurrentDirectory) {
    // With neither executable present, both default names are tried in order and the search ends
    // with the usage; the output starts with an empty line and carries the version banner.
    EXPECT_FALSE(Find({}).editorStarts);
    EXPECT_EQ(afterBanner, "Checking doom.exe for doom.exe...  not found!\n"
                           "Checking doom2.exe for doom2.exe...not found!\n"
                           "Cannot find a Doom exe file!\n" +
                               Usage);
    EXPECT_EQ(output.substr(0, 1), "\n");
    EXPECT_NE(output.find("Quandrel v2.1"), std::string::npos);

    // Without a WAD the editor starts all the same; only the previews need it.
    WriteStandInExe(dir / "DOOM2.EXE", 686921);
    EXPECT_TRUE(Find({}).editorStarts);
    EXPECT_EQ(afterBanner, "Checking doom.exe for doom.exe...  not found!\n"
                           "Checking doom2.exe for doom2.exe...found!\n"
                           "Checking doom.wad for doom.wad...  not found!\n"
                           "Checking doom2.wad for doom2.wad...not found!\n"
                           "No Doom wad file: the editor runs, the previews cannot.\n"
                           "Using Doom ][, Hell On Earth.\n");
    // A failed WAD search leaves the setting empty rather than holding the last name tried.
    EXPECT_EQ(Settings().doomwad, "");

    WriteText("Doom2.wad", "IWAD");
    ASSERT_TRUE(ResetRun()); // the last search stored the executable's name
    EXPECT_TRUE(Find({}).editorStarts);
    EXPECT_EQ(afterBanner, "Checking doom.exe for doom.exe...  not found!\n"
                           "Checking doom2.exe for doom2.exe...found!\n"
                           "Checking doom.wad for doom.wad...  not found!\n"
                           "Checking doom2.wad for doom2.wad...found!\n"
                           "Using Doom ][, Hell On Earth.\n");
    // The stored names keep the files' actual spelling, not the lower-case names searched for.
    EXPECT_EQ(Settings().doomexe, "DOOM2.EXE");
    EXPECT_EQ(Settings().doomwad, "Doom2.wad");
    // Profile 2 and version code 2 follow from the executable's size, and the executable stays
    // open after the search.
    EXPECT_EQ(CurrentProfileIndex(), 2);
    EXPECT_EQ(CurrentVersionCode(), 2);
    EXPECT_TRUE(ExecutableIsOpen());
    // The tables were loaded from the executable.
    EXPECT_EQ(ThingValue(Tables(), 0, 0), ReadLe32(ReadFileBytes(dir / "DOOM2.EXE"), 650512));
}

TEST_F(StartupTest, ConfiguredNamesAreNotRetriedAsDoom2) {
    // A configured executable name replaces doom.exe, and the search does not fall back to
    // doom2.exe even though one exists here.
    WriteStandInExe(dir / "doom2.exe", 686921);
    Settings().doomexe = "game.exe";
    EXPECT_FALSE(Find({}).editorStarts);
    EXPECT_EQ(afterBanner, "Checking game.exe for doom.exe...  not found!\n"
                           "Cannot find a Doom exe file!\n" +
                               Usage);
    Settings().doomexe.clear();
    // A configured WAD behaves the same way: doom2.wad exists yet is not tried, the editor still
    // starts, and the failed name is cleared from the settings.
    Settings().doomwad = "game.wad";
    WriteText("doom2.wad", "IWAD");
    EXPECT_TRUE(Find({}).editorStarts);
    EXPECT_NE(afterBanner.find("Checking game.wad for doom.wad...  not found!\n"
                               "No Doom wad file: the editor runs, the previews cannot.\n"),
              std::string::npos);
    EXPECT_EQ(Settings().doomwad, "");
}

TEST_F(StartupTest, GameDirectoryGetsOneSeparator) {
    // A directory named game.exe makes sure the name change for the doom2 attempt touches only the
    // file name, not the directory part.
    std::filesystem::create_directories(dir.Path() / "game.exe");
    const std::string game = dir / "game.exe";
    WriteStandInExe(game + "/doom.exe", 687001);
    WriteText("game.exe/doom.wad", "IWAD");
    // The path is given both with and without a trailing slash; each form must produce exactly one
    // separator before the file name, while doompath keeps the argument as given.
    for (const std::string& given : {game, game + "/"}) {
        ASSERT_TRUE(ResetRun());
        EXPECT_TRUE(Find({given}).editorStarts);
        EXPECT_EQ(afterBanner, "Checking " + game + "/doom.exe for doom.exe...  found!\n" +
                                   "Checking " + game + "/doom.wad for doom.wad...  found!\n" +
                                   "Using registered Doom 1.666.\n");
        EXPECT_EQ(Settings().doompath, given) << "the game runs in its folder";
    }
    // Only the file name's extension becomes "2.exe", not the directory's.
    std::filesystem::rename(game + "/doom.exe", game + "/doom2.exe");
    ASSERT_TRUE(ResetRun());
    EXPECT_TRUE(Find({game}).editorStarts);
    EXPECT_NE(afterBanner.find("Checking " + game + "/doom2.exe for doom2.exe...found!"),
              std::string::npos);
    // A first argument starting with "-" is never the game directory.
    ASSERT_TRUE(ResetRun());
    // The search falls back to the current directory, which holds no doom.exe, so start-up ends
    // without the editor.
    EXPECT_FALSE(Find({"-x"}).editorStarts);
    EXPECT_NE(afterBanner.find("Checking doom.exe for doom.exe"), std::string::npos);
}

TEST_F(StartupTest, ReleasesAreRecognisedBySize) {
    struct Case {
        std::size_t size;
        std::string keys;
        std::int32_t doomsize;
        bool editorStarts;
        std::string tail;
        int profile, version;
    };
    const std::string unknown = "Unknown doom.exe file size!\n"
                                "You may have a modified Doom.exe file, or you are using an\n"
                                "unknown version of Doom.  Do you wish to continue?\n"
                                "If you are not positive about this, answer no!\n";
    const std::vector<Case> cases = {
        {580391, "", 0, true, "Using registered Doom 1.2.\n", 0, 0},
        {687001, "", 0, true, "Using registered Doom 1.666.\n", 1, 1},
        {686921, "", 0, true, "Using Doom ][, Hell On Earth.\n", 2, 2},
        {686993, "", 0, true, "Using Doom ][, Hell On Earth.\n", 1, 3},
        {700000, "", 700000, true, "Using user-specified Doom size, 700000.", 1, 0},
        {700000, "n", 0, false, unknown, 1, 0},
        {700000, "Y", 0, true, unknown, 1, 0},
        {0, "{Esc}", 0, false, unknown, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ASSERT_TRUE(ResetRun());
        SetCurrentProfileIndex(1); // as a "doomver 1" line would
        Settings().doomsize = c.doomsize;
        WriteStandInExe(dir / "doom.exe", c.size);
        WriteText("doom.wad", "IWAD");
        EXPECT_EQ(Find({}, c.keys).editorStarts, c.editorStarts);
        // When a Using or Unknown line follows a found line, only the text after the last
        // "found!\n" (7 characters) is compared; otherwise the whole text after the banner is.
        EXPECT_EQ(
            afterBanner.substr(afterBanner.find("found!\nUsing") != std::string::npos ||
                                       afterBanner.find("found!\nUnknown") != std::string::npos
                                   ? afterBanner.rfind("found!\n") + 7
                                   : 0),
            c.tail);
        EXPECT_EQ(CurrentProfileIndex(), c.profile);
        EXPECT_EQ(CurrentVersionCode(), c.version);
        // No queued key is left over, so each answer given was read by the prompt.
        EXPECT_EQ(HeadlessKeysLeft(), 0u);
    }
}

TEST_F(StartupTest, OptionErrorsShowTheUsage) {
    WriteStandInExe(dir / "doom.exe", 687001);
    WriteText("doom.wad", "IWAD");
    // An unknown option ends start-up with the usage and exit code 1 even when the game files are
    // present, and so does -save without a name.
    EXPECT_FALSE(Find({"-edit", "x"}).editorStarts);
    EXPECT_NE(afterBanner.find("  Cannot parse command \"-edit\"!\n" + Usage), std::string::npos);
    EXPECT_EQ(found.exitCode, 1);
    EXPECT_FALSE(Find({"-save"}).editorStarts);
    EXPECT_NE(afterBanner.find("  Missing patch file name after \"-save\"!\n" + Usage),
              std::string::npos);
    EXPECT_EQ(found.exitCode, 1);
}

TEST_F(StartupTest, SaveAsksBeforeOverwriting) {
    WriteStandInExe(dir / "doom.exe", 687001);
    WriteText("doom.wad", "IWAD");
    WriteText("p.qvr", "old");
    // With a patch file already present, the answer n cancels the write and leaves the three-byte
    // file as it was.
    EXPECT_FALSE(Find({"-save", "p.qvr"}, "n").editorStarts);
    EXPECT_NE(afterBanner.find("Saving patch file:  p.qvr\n\tFile exists!  Overwrite?  "
                               "Write canceled.\n"),
              std::string::npos);
    EXPECT_EQ(ReadFileBytes(dir / "p.qvr").size(), 3u);
    // Option names match regardless of case; y overwrites the file with this release's 66874-byte
    // patch, and the run ends with exit code 0 without starting the editor.
    EXPECT_FALSE(Find({"-SAVE", "p.qvr"}, "y").editorStarts);
    EXPECT_NE(afterBanner.find("Patch file p.qvr written.\n"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(dir / "p.qvr").size(), 66874u);
    EXPECT_EQ(found.exitCode, 0);
}

TEST_F(StartupTest, SettingsFileLines) {
    // Exercises comments, blank lines, CRLF endings, a mixed-case key, both '=' and ':' between
    // key and value, and trimming of blanks around values while inner double spaces stay.
    const bool read = ReadIni("# comment\r\n\r\n"
                              "doomexe = C:\\GAMES\\DOOM.EXE\r\n"
                              "DoomArgs = -warp 1 1  -skill 4\r\n"
                              "thingoff = 100\n"
                              "doomver : 1\n"
                              "thingoff = 200\n"
                              "sbaddress = 330\n"
                              "sbirq = 5\n"
                              "sbdma = 1\n"
                              "doomsize = 123456\n"
                              "patchdir =  patches \t\n"
                              "doompath = C:\\MY GAMES\\DOOM \n"
                              "colour = blue\n"
                              "textoff = 999\n");
    // The bad line is reported once and makes ReadSettings return false.
    EXPECT_EQ(output, "Invalid line in Quandrel.ini: colour = blue\n");
    EXPECT_FALSE(read);
    const EditorSettings& s = Settings();
    EXPECT_EQ(s.doomexe, "C:\\GAMES\\DOOM.EXE");
    EXPECT_EQ(s.doomargs, "-warp 1 1  -skill 4");
    // sbaddress is read as hexadecimal, so 330 gives 0x330, while sbirq, sbdma and doomsize are
    // decimal.
    EXPECT_EQ(s.sbAddress, 0x330);
    EXPECT_EQ(s.sbIrq, 5);
    EXPECT_EQ(s.sbDma, 1);
    EXPECT_EQ(s.doomsize, 123456);
    EXPECT_EQ(s.patchdir, "patches");
    EXPECT_EQ(s.doompath, "C:\\MY GAMES\\DOOM");
    // Offsets go to the profile that is current when their line is read: the first thingoff lands
    // in profile 0, the doomver line then selects profile 1, and the second thingoff lands there.
    EXPECT_EQ(CurrentProfileIndex(), 1);
    EXPECT_EQ(ProfileForUpdate(0).thingOffset, 100);
    EXPECT_EQ(ProfileForUpdate(1).thingOffset, 200);
    // textoff = 999 comes after the refused colour line and is not applied, so profile 1 keeps its
    // default text offset; reading stops at the first bad line.
    EXPECT_EQ(ProfileForUpdate(1).textOffset, 664104) << "read after the invalid line";
}

TEST_F(StartupTest, BadSettingsLinesAreRefused) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::string thingoff32 =
        "Invalid line in Quandrel.ini: thingoff must be a whole decimal number within 32 bits, ";
    // Each case must be refused with its message. The checks below compare against the defaults:
    // profile 0, thing offset 570312, IRQ 7 and address 0x220. So the thingoff line after a
    // refused line is not applied either.
    const std::vector<Case> cases = {
        {"doomver 1\nthingoff = 5\n",
         "Invalid line in Quandrel.ini: \"doomver 1\" has no value!\n"},
        {"doomver\n", "Invalid line in Quandrel.ini: \"doomver\" has no value!\n"},
        {"doomver = 3\nthingoff = 5\n",
         "Invalid line in Quandrel.ini: doomver must be 0, 1 or 2, not \"3\"!\n"},
        {"doomver = -1\n",
         "Invalid line in Quandrel.ini: doomver must be 0, 1 or 2, not \"-1\"!\n"},
        {"doomver = 1x\n",
         "Invalid line in Quandrel.ini: doomver must be 0, 1 or 2, not \"1x\"!\n"},
        // A blank value is no value, not 0.
        {"thingoff = \n", "Invalid line in Quandrel.ini: \"thingoff = \" has no value!\n"},
        {"thingoff =  \t\r\n", "Invalid line in Quandrel.ini: \"thingoff =  \t\" has no value!\n"},
        // Numbers are whole, decimal and within 32 bits.
        {"thingoff = 4294967296\n", thingoff32 + "not \"4294967296\"!\n"},
        {"thingoff = 2147483648\n", thingoff32 + "not \"2147483648\"!\n"},
        {"thingoff = 0x9ED10\n", thingoff32 + "not \"0x9ED10\"!\n"},
        {"thingoff = 650512 bytes\n", thingoff32 + "not \"650512 bytes\"!\n"},
        {"thingoff = 6505.12\n", thingoff32 + "not \"6505.12\"!\n"},
        {"thingoff = -\n", thingoff32 + "not \"-\"!\n"},
        {"sbirq = 65536\n", "Invalid line in Quandrel.ini: sbirq must be a whole decimal number "
                            "within 16 bits, not \"65536\"!\n"},
        {"sbaddress = 2g0\n", "Invalid line in Quandrel.ini: sbaddress must be a hexadecimal "
                              "number within 16 bits, not \"2g0\"!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(ResetRun());
        EXPECT_FALSE(ReadIni(c.text));
        EXPECT_EQ(output, c.message);
        EXPECT_EQ(CurrentProfileIndex(), 0);
        EXPECT_EQ(ProfileForUpdate(0).thingOffset, 570312);
        EXPECT_EQ(Settings().sbIrq, 7);
        EXPECT_EQ(Settings().sbAddress, 0x220);
    }
    // Blanks around a number do not count; the extremes of the range do.
    ASSERT_TRUE(ResetRun());
    // Blanks around the number are trimmed; -2147483648, the lowest 32-bit value, is accepted
    // while 2147483648 above is one past the highest, and sbaddress also takes a 0x prefix.
    EXPECT_TRUE(ReadIni("thingoff =  650000 \r\nsoundoff = -2147483648\nsbaddress = 0x330\n"));
    EXPECT_EQ(ProfileForUpdate(0).thingOffset, 650000);
    EXPECT_EQ(ProfileForUpdate(0).soundOffset, INT32_MIN);
    EXPECT_EQ(Settings().sbAddress, 0x330);

    // A missing settings file is not an error: ReadSettings says so and returns true.
    std::filesystem::remove(dir / "quandrel.ini");
    HeadlessStart("");
    EXPECT_TRUE(ReadSettings());
    EXPECT_EQ(HeadlessOutput(), "Quandrel.ini not found.\n");
}

TEST_F(StartupTest, BadOffsetsTouchNeitherTheExecutableNorAnyPatch) {
    WriteStandInExe(dir / "doom2.exe", 686921);
    WriteText("doom2.wad", "IWAD");
    std::string log;
    // The real binary writes good.qvr before any settings file exists, so the -load runs below
    // have a valid patch that they must still not read.
    ASSERT_EQ(RunProgram(QUANDREL_BINARY, {"-save", "good.qvr"}, dir.Path(), log), 0) << log;
    const std::vector<std::uint8_t> exe = ReadFileBytes(dir / "doom2.exe");
    struct Case {
        std::string line;
        std::string message;
    };
    const std::string outside = "does not lie inside doom2.exe (686921 bytes)!";
    // Each table is checked against the executable's size before anything is read or written. The
    // thing table at 686900 needs 12604 bytes, but only 21 of the 686921 remain. textoff -4 starts
    // before the file. The last three values are refused earlier, by the settings reader.
    const Case cases[] = {
        {"thingoff = 686900", "The thing table (thingoff = 686900, 12604 bytes) " + outside},
        {"thingoff = 99999999", "The thing table (thingoff = 99999999, 12604 bytes) " + outside},
        {"textoff = -4", "The text block (textoff = -4, 22460 bytes) " + outside},
        {"ammooff = 686900", "The ammo tables (ammooff = 686900, 32 bytes) " + outside},
        {"thingoff = 4294967296", "thingoff must be a whole decimal number within 32 bits"},
        {"thingoff = ", "has no value!"},
        {"thingoff = 0x9ED10", "thingoff must be a whole decimal number within 32 bits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The settings file is rewritten for each case. Each of -load, -save and a plain start
        // must exit with 1 and print the message. None may read a patch or get as far as the
        // editor's terminal check.
        WriteText("quandrel.ini", "doomver = 2\n" + c.line + "\n");
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"-load", "good.qvr"}, {"-save", "new.qvr"}, {}}) {
            EXPECT_EQ(RunProgram(QUANDREL_BINARY, args, dir.Path(), log), 1) << log;
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
            EXPECT_EQ(log.find(" read."), std::string::npos) << log;
            EXPECT_EQ(log.find("the editor needs a terminal"), std::string::npos) << log;
        }
        // After all three runs the executable is byte-for-byte unchanged and no new patch has been
        // created.
        EXPECT_EQ(ReadFileBytes(dir / "doom2.exe"), exe);
        EXPECT_FALSE(std::filesystem::exists(dir / "new.qvr"));
    }
}

TEST_F(StartupTest, BatchRunsThatDidNothingFail) {
    struct Case {
        const char* what;
        std::size_t exeSize; // 0: no executable
        bool patchExists;
        std::vector<std::string> args;
        std::string keys;
        int exitCode;
    };
    // Exit code 1 marks a batch run that did nothing it was asked to do; declining an unknown size
    // with no options is only a refusal to start and exits with 0.
    const std::vector<Case> cases = {
        {"no executable, -save", 0, false, {"-save", "p.qvr"}, "", 1},
        {"no executable, no options", 0, false, {}, "", 1},
        {"unknown option after -save", 687001, false, {"-save", "p.qvr", "-edit", "x"}, "", 1},
        {"unknown option alone", 687001, false, {"-edit", "x"}, "", 1},
        {"a misspelt option", 687001, false, {"-sav", "p.qvr"}, "", 1},
        {"an option without a name", 687001, false, {"-bogus"}, "", 1},
        {"unknown size declined", 700000, false, {"-save", "p.qvr"}, "n", 1},
        {"unknown size declined, no options", 700000, false, {}, "n", 0},
        {"overwrite declined", 687001, true, {"-save", "p.qvr"}, "n", 1},
        {"patch saved", 687001, false, {"-save", "p.qvr"}, "", 0},
    };
    WriteText("doom.wad", "IWAD");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ResetRun());
        std::filesystem::remove(dir / "doom.exe");
        std::filesystem::remove(dir / "p.qvr");
        if (c.exeSize != 0) {
            WriteStandInExe(dir / "doom.exe", c.exeSize);
        }
        if (c.patchExists) {
            WriteText("p.qvr", "old");
        }
        EXPECT_FALSE(Find(c.args, c.keys).editorStarts);
        EXPECT_EQ(found.exitCode, c.exitCode) << afterBanner;
        // A command line with a mistake does nothing at all.
        if (c.args.size() > 2) {
            EXPECT_FALSE(std::filesystem::exists(dir / "p.qvr"));
        }
    }
}

TEST_F(StartupTest, GameFilesAreNeverDirectories) {
    WriteStandInExe(dir / "doom.exe", 687001);
    std::filesystem::create_directories(dir / "doom.wad");
    // A directory named doom.wad counts as missing, with the system's reason shown, and -save
    // still succeeds without a WAD.
    EXPECT_FALSE(Find({"-save", "p.qvr"}).editorStarts);
    EXPECT_NE(afterBanner.find("Checking doom.wad for doom.wad...  not found (Is a directory)!\n"
                               "Checking doom2.wad for doom2.wad...not found!\n"
                               "No Doom wad file: the editor runs, the previews cannot.\n"),
              std::string::npos)
        << afterBanner;
    EXPECT_EQ(found.exitCode, 0) << "the patch is saved without the WAD";
    EXPECT_TRUE(std::filesystem::exists(dir / "p.qvr"));
    WriteText("doom2.wad", "IWAD");
    ASSERT_TRUE(ResetRun());
    EXPECT_TRUE(Find({}).editorStarts);
    EXPECT_EQ(Settings().doomwad, "doom2.wad");
    // An executable that cannot be opened ends the plain start unsuccessfully too.
    std::filesystem::remove(dir / "doom.exe");
    // A directory in place of doom.exe fails the search, and a plain start then exits with 1.
    std::filesystem::create_directories(dir / "doom.exe");
    ASSERT_TRUE(ResetRun());
    EXPECT_FALSE(Find({}).editorStarts);
    EXPECT_NE(afterBanner.find("Checking doom.exe for doom.exe...  not found (Is a directory)!\n"),
              std::string::npos)
        << afterBanner;
    EXPECT_EQ(found.exitCode, 1);
}

TEST_F(StartupTest, LongNamesInSettingsEndWithAMessage) {
    WriteStandInExe(dir / "doom.exe", 687001);
    WriteText("doom.wad", "IWAD");
    // 5000 characters exceeds what the system allows in a file name, so opening fails with the
    // "File name too long" reason seen in the messages.
    const std::string longName(5000, 'n');
    struct Case {
        std::string key;
        std::string message;
    };
    const Case cases[] = {
        {"doomexe", "not found (File name too long)!\nCannot find a Doom exe file!"},
        {"patchdir", "Patch directory " + longName + " not found!"},
    };
    // A too-long executable name ends the search and a too-long patch directory ends the -save;
    // both runs exit with 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        WriteText("quandrel.ini", c.key + " = " + longName + "\n");
        std::string log;
        EXPECT_EQ(RunProgram(QUANDREL_BINARY, {"-save", "p.qvr"}, dir.Path(), log), 1) << log;
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
    }
    // A WAD of a name too long is no WAD: the patch is saved all the same.
    WriteText("quandrel.ini", "doomwad = " + longName + "\n");
    std::string log;
    EXPECT_EQ(RunProgram(QUANDREL_BINARY, {"-save", "p.qvr"}, dir.Path(), log), 0) << log;
    EXPECT_NE(log.find("not found (File name too long)!\nNo Doom wad file"), std::string::npos)
        << log;
}

TEST_F(StartupTest, BatchRunSavesThenLoadsAndWritesTheExecutable) {
    // Another copy of the release, changed, gives the patch to load.
    const TempDir other;
    WriteStandInExe(other / "doom.exe", 687001);
    std::vector<std::uint8_t> changed = ReadFileBytes(other / "doom.exe");
    WriteLe32(changed, 650512 + 8, 4242); // thing 0's hit points
    WriteFileBytes(other / "doom.exe", changed);
    WriteText("doom.wad", "IWAD");
    std::filesystem::copy_file(dir / "doom.wad", other / "doom.wad");
    std::string log;
    // The patch saved in the other directory records the changed tables.
    ASSERT_EQ(RunProgram(QUANDREL_BINARY, {"-save", "changed.qvr"}, other.Path(), log), 0) << log;

    WriteStandInExe(dir / "doom.exe", 687001);
    // original keeps the unchanged bytes; its thing 0 hit points at 650512 + 8 are compared below
    // with byte 30 + 8 of before.qvr, where the patch holds the same field.
    const std::vector<std::uint8_t> original = ReadFileBytes(dir / "doom.exe");
    std::filesystem::copy_file(other / "changed.qvr", dir / "changed.qvr");
    // Options run in command-line order: before.qvr records the tables as they are, then
    // changed.qvr is loaded and written into doom.exe.
    ASSERT_EQ(RunProgram(QUANDREL_BINARY, {"-save", "before.qvr", "-LOAD", "changed.qvr"},
                         dir.Path(), log),
              0)
        << log;
    EXPECT_NE(log.find("Saving patch file:  before.qvr\n\tPatch file before.qvr written.\n"
                       "Loading patch file:  changed.qvr\n\tPatch file changed.qvr read.\n"),
              std::string::npos)
        << log;
    // The first patch holds the tables as they were, the executable those of the second.
    EXPECT_EQ(ReadLe32(ReadFileBytes(dir / "before.qvr"), 30 + 8), ReadLe32(original, 650520));
    // The executable now equals the changed copy, so loading the patch reproduced the one changed
    // field and touched no other byte.
    EXPECT_EQ(ReadFileBytes(dir / "doom.exe"), changed);

    // A patch that cannot be loaded makes the batch run fail.
    EXPECT_EQ(RunProgram(QUANDREL_BINARY, {"-load", "missing.qvr"}, dir.Path(), log), 1);
    EXPECT_NE(log.find("File missing.qvr does not exist!"), std::string::npos) << log;
    // Without options the editor takes over, which needs a terminal.
    EXPECT_NE(RunProgram(QUANDREL_BINARY, {}, dir.Path(), log), 0) << log;
    EXPECT_NE(log.find("the editor needs a terminal"), std::string::npos) << log;
}

TEST_F(StartupTest, BatchModeWorksForEveryRelease) {
    struct Case {
        std::size_t size;
        const char* line;
        std::size_t patchSize;
    };
    // Patch size follows the profile: the two profile-1 releases give 66874 bytes, Doom ][ gives
    // 66794 and Doom 1.2 gives 23626.
    const Case cases[] = {
        {580391, "Using registered Doom 1.2.", 23626},
        {687001, "Using registered Doom 1.666.", 66874},
        {686921, "Using Doom ][, Hell On Earth.", 66794},
        {686993, "Using Doom ][, Hell On Earth.", 66874},
    };
    WriteText("doom.wad", "IWAD");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        WriteStandInExe(dir / "doom.exe", c.size);
        // The old patch is removed so that -save does not stop at the overwrite prompt.
        std::filesystem::remove(dir / "p.qvr");
        const std::vector<std::uint8_t> before = ReadFileBytes(dir / "doom.exe");
        std::string log;
        // Saving and then loading the same patch in one run must leave the executable
        // byte-for-byte as it was.
        ASSERT_EQ(
            RunProgram(QUANDREL_BINARY, {"-save", "p.qvr", "-load", "p.qvr"}, dir.Path(), log), 0)
            << log;
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_EQ(ReadFileBytes(dir / "p.qvr").size(), c.patchSize);
        EXPECT_EQ(ReadFileBytes(dir / "doom.exe"), before);
    }
}

TEST_F(StartupTest, SaveFlushesThePatchBeforeTheRenameAndTheDirectoryAfter) {
    WriteStandInExe(dir / "doom.exe", 687001);
    WriteText("doom.wad", "IWAD");
    const TempDir traceDir;
    const std::string trace = traceDir / "trace.txt";
    std::string log;
    // LeakSanitizer cannot run under a tracer: in the sanitizer build it would
    // fail the traced program at its exit.
    const int result =
        RunProgram("/usr/bin/env",
                   {"ASAN_OPTIONS=detect_leaks=0", "/usr/bin/strace", "-f", "-o", trace, "-e",
                    "trace=openat,fsync,fdatasync,rename,renameat,renameat2", QUANDREL_BINARY,
                    "-save", "p.qvr"},
                   dir.Path(), log);
    // If strace failed and no patch appeared, tracing is not possible here and the test is
    // skipped; a non-zero result that still produced a patch fails the assertion below.
    if (result != 0 && !std::filesystem::exists(dir / "p.qvr")) {
        GTEST_SKIP() << "strace cannot trace here: " << log;
    }
    ASSERT_EQ(result, 0) << log;
    const std::vector<std::uint8_t> bytes = ReadFileBytes(trace);
    const std::string calls(bytes.begin(), bytes.end());
    // The new file's descriptor, flushed before the rename; then the directory's.
    const std::regex created("\"p\\.qvr\\.quandrel-new\", O_WRONLY[^\n]*= ([0-9]+)");
    std::smatch file;
    ASSERT_TRUE(std::regex_search(calls, file, created)) << calls;
    // The fsync of that descriptor is searched for only after the open, so an earlier use of the
    // same number does not count.
    const std::size_t flushed = calls.find("fsync(" + file[1].str() + ")", file.position(0));
    // The search starts one past the open's match, which itself begins with the quoted name, so
    // the next occurrence is the rename's first argument.
    const std::size_t renamed = calls.find("\"p.qvr.quandrel-new\", ", file.position(0) + 1);
    ASSERT_NE(flushed, std::string::npos) << calls;
    ASSERT_NE(renamed, std::string::npos) << calls;
    EXPECT_LT(flushed, renamed) << calls;
    // Any directory opened after the rename, followed later by an fsync of its descriptor, counts
    // as the directory flush; "after" means later in the trace text.
    const std::regex directory("O_DIRECTORY[^\n]*= ([0-9]+)");
    std::smatch opened;
    const std::string afterRename = calls.substr(renamed);
    ASSERT_TRUE(std::regex_search(afterRename, opened, directory)) << calls;
    EXPECT_NE(afterRename.find("fsync(" + opened[1].str() + ")", opened.position(0)),
              std::string::npos)
        << calls;
    // Tracing did not change the result: the patch has this release's full size.
    EXPECT_EQ(ReadFileBytes(dir / "p.qvr").size(), 66874u);
}

TEST_F(StartupTest, BatchRunLoadsNeitherTheAudioNorThePictureLibrary) {
    WriteStandInExe(dir / "doom.exe", 687001);
    WriteText("doom.wad", "IWAD");
    std::string log;
    // LD_DEBUG=libs makes the dynamic loader report each library it looks for and loads, and
    // RunProgram collects that report into log with the program's output.
    ASSERT_EQ(RunProgram("/usr/bin/env", {"LD_DEBUG=libs", QUANDREL_BINARY, "-save", "p.qvr"},
                         dir.Path(), log),
              0)
        << log;
    ASSERT_NE(log.find("libc.so.6"), std::string::npos) << log; // the loader's trace is there
    // Neither the audio library nor the picture library may be loaded for a -save run.
    EXPECT_EQ(log.find("libSDL2"), std::string::npos) << log;
    EXPECT_EQ(log.find("libchafa"), std::string::npos) << log;
}
