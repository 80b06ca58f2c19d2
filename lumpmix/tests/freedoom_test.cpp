// -wadir on Freedoom's IWADs, through the built program: real WADs nobody on
// the project wrote.

#include "testing/temp_dir.h"
#include "tests/freedoom_fixtures.h"
#include "tests/run_program.h"
#include "tests/wad_builder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The directory Freedoom's IWADs are looked for in. Each test skips itself when a file it needs is
// not there.
const std::string FreedoomDir = FREEDOOM_DIR;

// Each listed line counted by the start of its description.
std::map<std::string, int> CountDescriptions(const std::string& listing) {
    // Counts the lines after the listing's heading and blank line. Each line is keyed by the first
    // word of the text after its first tab, so a line "TROOA1  1234\tSprite" adds one to
    // counts["Sprite"]. A line without a tab gives find() npos, and npos + 1 wraps to 0, so such a
    // line counts under its own first word.
    std::map<std::string, int> counts;
    const std::string heading = "Entry\t      Size\tType\n\n";
    std::istringstream lines(listing.substr(listing.find(heading) + heading.size()));
    for (std::string line; std::getline(lines, line);) {
        const std::string description = line.substr(line.find('\t') + 1);
        counts[description.substr(0, description.find_first_of(" \t"))]++;
        // The empty key totals every listed line, and the test compares it with the entry count in
        // the WAD header.
        counts[""]++;
    }
    return counts;
}

// A test parameter: the IWAD's file name under FreedoomDir and the first word expected in the
// description of its levels.
struct Iwad {
    std::string file;
    std::string levelWord; // how its levels are described
};

class FreedoomListing : public ::testing::TestWithParam<Iwad> {};

// Runs -wadir with no file, so the main WAD must be found through DOOMWADDIR. Checks that the
// listing names the link, that its line count equals the header's entry count, that every kind of
// entry appears, and that the installed IWAD is never written.
TEST_P(FreedoomListing, ListsEveryEntryWithItsKind) {
    const std::string iwad = FreedoomDir + "/" + GetParam().file;
    if (!fs::exists(iwad)) {
        GTEST_SKIP() << iwad << " is missing (Debian package freedoom)";
    }
    // The game directory holds the IWAD under a lower-case main WAD name.
    TempDir game;
    // A symlink rather than a copy, so the last_write_time check at the end watches the installed
    // file itself.
    fs::create_symlink(iwad, game.Path() / "doom2.wad");
    const auto before = fs::last_write_time(iwad);
    RunOptions options;
    options.setEnv["DOOMWADDIR"] = game.Path().string();
    const ChildResult ended = RunLumpmix({"-wadir"}, options);
    ASSERT_EQ(ended.exitCode, 0) << ended.err;
    EXPECT_EQ(ended.err, "");
    EXPECT_NE(
        ended.out.find("Listing of WAD directory for " + (game.Path() / "doom2.wad").string()),
        std::string::npos);

    // Only the 12-byte WAD header is kept. Bytes 4 to 7 hold the entry count as a little-endian
    // 32-bit integer.
    const Bytes header = [&] {
        Bytes bytes = ReadFileBytes(iwad);
        bytes.resize(12);
        return bytes;
    }();
    std::map<std::string, int> counts = CountDescriptions(ended.out);
    EXPECT_EQ(counts[""], GetInt32(header, 4));
    for (const std::string& kind :
         {std::string("Sprite"), std::string("Flat"), std::string("Wall"), std::string("Music"),
          std::string("WAV"), std::string("Graphic"), GetParam().levelWord}) {
        EXPECT_GT(counts[kind], 0) << kind;
    }
    // Only entries of 8 bytes or less that no name places stay unidentified.
    EXPECT_LT(counts["?"], 10);
    EXPECT_EQ(fs::last_write_time(iwad), before);
}

// The first nine characters of each file name, "freedoom1" and "freedoom2", name the two
// instances.
INSTANTIATE_TEST_SUITE_P(BothIwads, FreedoomListing,
                         ::testing::Values(Iwad{"freedoom1.wad", "DOOM/HT"},
                                           Iwad{"freedoom2.wad", "DOOM2"}),
                         [](const auto& param) { return param.param.file.substr(0, 9); });

// -doom names the game directory and -sprites narrows the listing. Here counts["."] is the key
// under which markers would be counted, so it must stay zero along with the flats.
TEST(FreedoomListing, SpritesOptionHidesFlatsAndMarkers) {
    const std::string iwad = FreedoomDir + "/freedoom1.wad";
    if (!fs::exists(iwad)) {
        GTEST_SKIP() << iwad << " is missing (Debian package freedoom)";
    }
    TempDir game;
    fs::create_symlink(iwad, game.Path() / "DOOM.WAD");
    const ChildResult ended = RunLumpmix({"-doom", game.Path().string(), "-sprites", "-wadir"});
    ASSERT_EQ(ended.exitCode, 0) << ended.err;
    std::map<std::string, int> counts = CountDescriptions(ended.out);
    EXPECT_EQ(counts["Flat"], 0);
    EXPECT_EQ(counts["."], 0);
    EXPECT_GT(counts["Sprite"], 0);
}

// Freedoom's IWADs where Debian installs them, under their own names.
TEST(FreedoomListing, TodaysIwadsAreFoundByTheirNamesOrNamedByTheirPath) {
    // With DOOMWADDIR alone, freedoom2.wad must be chosen. With -main, freedoom1.wad is named by
    // its full path. In both cases the heading must end with exactly that path and a newline.
    const std::string freedoom1 = FreedoomDir + "/freedoom1.wad";
    const std::string freedoom2 = FreedoomDir + "/freedoom2.wad";
    if (!fs::exists(freedoom1) || !fs::exists(freedoom2)) {
        GTEST_SKIP() << "Freedoom is missing (Debian package freedoom)";
    }
    TempDir work;
    RunOptions options;
    // An empty working directory, so the main WAD can come only from DOOMWADDIR or -main.
    options.workDir = work.Path().string();
    options.setEnv["DOOMWADDIR"] = FreedoomDir;
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-wadir"}, freedoom2},
        {{"-main", freedoom1, "-wadir"}, freedoom1},
    };
    for (const auto& [args, listed] : cases) {
        const ChildResult ended = RunLumpmix(args, options);
        ASSERT_EQ(ended.exitCode, 0) << ended.err;
        EXPECT_NE(ended.out.find("Listing of WAD directory for " + listed + "\n"),
                  std::string::npos)
            << listed;
        EXPECT_GT(CountDescriptions(ended.out)["Sprite"], 0) << listed;
    }
}

// Each listed entry's description, by the entry's name.
std::map<std::string, std::string> DescriptionsByName(const std::string& listing) {
    // Maps each entry name, taken as the text up to the first space of the padded name column, to
    // everything after the first tab. For example, "D_OGG            16\tMusic" gives
    // described["D_OGG"] = "Music". When a name is listed twice, the later line wins.
    std::map<std::string, std::string> described;
    const std::string heading = "Entry\t      Size\tType\n\n";
    std::istringstream lines(listing.substr(listing.find(heading) + heading.size()));
    for (std::string line; std::getline(lines, line);) {
        described[line.substr(0, line.find(' '))] = line.substr(line.find('\t') + 1);
    }
    return described;
}

// Music of today's formats and sounds among text lumps, in a PWAD of real
// lumps and in a third-party PWAD as it is installed.
TEST(FreedoomListing, MusicOfEveryFormatIsMusicAndATextIsNeverASound) {
    // Real MIDI, MUS, and hand-made Ogg, ID3-tagged and bare MPEG-frame lumps must all be Music.
    // Text lumps under music-like or sound-like names must stay raw data, and real WAV sounds must
    // stay WAV sound.
    const FreedoomIwad& game = Freedoom2Iwad();
    const std::string dsda = DSDA_DOOM_WAD;
    if (!fs::exists(game.path) || !fs::exists(dsda)) {
        GTEST_SKIP() << "needs Debian's freedoom and dsda-doom";
    }
    const LumpSource iwad(game.path);
    const LumpSource third(dsda);
    // Only the opening bytes of each format: an Ogg page, an ID3 tag header and a bare MPEG audio
    // frame header.
    const Bytes ogg = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0x51, 0x7A};
    const Bytes id3 = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0x23, 'T', 'S', 'S', 'E'};
    const Bytes frame = {0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        TestEntry entry;
        std::string description;
    };
    const std::vector<Case> cases = {
        {WithData("D_RUNNIN", iwad.Lump("D_RUNNIN")), "Music"}, // standard MIDI
        {WithData("D_MUS", MusicData()), "Music"},
        {WithData("D_OGG", ogg), "Music"},
        {WithData("MUS_MP3", id3), "Music"},
        {WithData("D_FRAME", frame), "Music"},
        {WithData("D_NOTES", iwad.Lump("DMXGUSC")), "Lump of raw data"},
        {WithData("DSDAHUD", third.Lump("DSDAHUD")), "Lump of raw data"},
        {WithData("DSDEH", iwad.Lump("DMXGUSC")), "Lump of raw data"},
        {WithData("DSDGSIT", third.Lump("DSDGSIT")), "WAV sound"},
        {WithData("DSPISTOL", iwad.Lump("DSPISTOL")), "WAV sound"},
    };
    TestWad pwad;
    for (const Case& c : cases) {
        pwad.entries.push_back(c.entry);
    }
    TempDir dir;
    // The IWAD linked as DOOM2.WAD in the working directory serves as the main WAD for listing
    // REAL.WAD.
    fs::create_symlink(game.path, dir.Path() / "DOOM2.WAD");
    WriteFileBytes(dir.Path() / "REAL.WAD", BuildWadBytes(pwad));
    RunOptions options;
    options.workDir = dir.Path().string();
    const ChildResult built = RunLumpmix({"-wadir", "REAL.WAD"}, options);
    ASSERT_EQ(built.exitCode, 0) << built.err;
    std::map<std::string, std::string> described = DescriptionsByName(built.out);
    for (const Case& c : cases) {
        EXPECT_EQ(described[c.entry.name], c.description) << c.entry.name;
    }

    // The same two lumps, checked again in dsda-doom's WAD as installed, by its own path.
    const ChildResult installed = RunLumpmix({"-wadir", dsda}, options);
    ASSERT_EQ(installed.exitCode, 0) << installed.err;
    described = DescriptionsByName(installed.out);
    EXPECT_EQ(described["DSDAHUD"], "Lump of raw data");
    EXPECT_EQ(described["DSDGSIT"], "WAV sound");
}

class HostileWads : public ::testing::Test {
  protected:
    // Lists `pwad` with a small valid main WAD in the current directory.
    ChildResult ListPwad(const TestWad& pwad) {
        TestWad main;
        main.identification = "IWAD";
        main.entries = {WithData("PNAMES", PnamesData({"WALL1"}))};
        dir.Write("doom.wad", BuildWadBytes(main));
        const std::string path = dir.Write("hostile.wad", BuildWadBytes(pwad));
        RunOptions options;
        options.workDir = dir.Path().string();
        const ChildResult ended = RunLumpmix({"-wadir", "hostile.wad"}, options);
        EXPECT_EQ(ReadFileBytes(path), BuildWadBytes(pwad)); // never changed
        return ended;
    }
    TempDir dir;
};

// Each case starts from a two-entry WAD (a 40-byte D_MUSIC and an S_END marker) and changes one
// header or directory field. Every case must exit 251 with exactly its message on stderr.
TEST_F(HostileWads, EndWithTheirMessageNeverACrash) {
    std::vector<std::pair<TestWad, std::string>> cases;
    auto add = [&](std::function<void(TestWad&)> change, const std::string& message) {
        TestWad wad;
        wad.entries = {Filled("D_MUSIC", 40), Marker("S_END")};
        change(wad);
        cases.emplace_back(wad, message);
    };
    add([](TestWad& w) { w.headerCount = 8192; }, "WAD has too many entries");
    add([](TestWad& w) { w.headerCount = -1; }, "WAD hostile.wad is empty");
    const std::string cut = "Can't read WAD hostile.wad: it ends too soon";
    // A count of 3 claims a third 16-byte directory entry that the file does not hold.
    add([](TestWad& w) { w.headerCount = 3; }, cut);
    // 0x7FFFFFF8 plus the 32 bytes of a two-entry directory passes the largest 32-bit int.
    add([](TestWad& w) { w.headerDirOffset = 0x7FFFFFF8; }, "WAD dir references are incorrect");
    add([](TestWad& w) { w.headerDirOffset = 0x10000001; }, cut);
    add([](TestWad& w) { w.headerDirOffset = 4096; }, cut);
    // The identification must match in case; "pwad" in lower case is a bad header.
    add([](TestWad& w) { w.identification = "pwad"; }, "WAD hostile.wad has a bad header");
    const std::string outside = "WAD hostile.wad: entry D_MUSIC lies outside the file";
    add([](TestWad& w) { w.entries[0].start = 100000; }, outside);
    add([](TestWad& w) { w.entries[0].start = -50; }, outside);
    // 0x7FFFFFF0 plus the lump's 40 bytes passes the largest 32-bit int.
    add([](TestWad& w) { w.entries[0].start = 0x7FFFFFF0; }, outside);
    for (const auto& [wad, message] : cases) {
        const ChildResult ended = ListPwad(wad);
        EXPECT_EQ(ended.exitCode, 251) << message;
        EXPECT_EQ(ended.err, "\nError: *** " + message + " ***\n");
    }
}

// The bytes 0x7F and 0xE9 in a name are listed as '*', and lower-case names are listed in upper
// case. Both 4-byte entries stay unidentified ("?").
TEST_F(HostileWads, OddNameBytesAreListedAsStars) {
    TestWad wad;
    wad.entries = {Filled("A\x7F"
                          "B\xE9",
                          4),
                   Filled("lower", 4)};
    const ChildResult ended = ListPwad(wad);
    EXPECT_EQ(ended.exitCode, 0);
    EXPECT_NE(ended.out.find("A*B*             4\t?\n"), std::string::npos);
    EXPECT_NE(ended.out.find("LOWER            4\t?\n"), std::string::npos);
}

} // namespace
