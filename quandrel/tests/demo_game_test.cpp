/*
 * Builds the demo game once with the make_demo_game tool and checks it from several sides. The
 * tables loaded from its executable must name pictures and sounds present in its WAD, and the
 * batch commands must round-trip its default patch. The tool must also refuse a folder holding
 * files it did not make, while rebuilding its own output byte for byte. The fixture shares one
 * temporary folder, the tool's exit code and its log across its tests, and each test resets the
 * run state before and after.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "shell_helpers.h"
#include "startup/run_editor.h"
#include "tables/exe_io.h"
#include "tables/game_tables.h"
#include "tables/version_profile.h"
#include "test_files.h"

namespace {

// The demo game, made once by the real tool for all tests of this file.
class DemoGameTest : public ::testing::Test {
  protected:
    // Stores the tool's exit code and log instead of asserting here, so each test's SetUp reports
    // a failed build together with the log; the tool runs with the temporary folder as working
    // directory and builds into its game subfolder.
    static void SetUpTestSuite() {
        demo = new TempDir;
        std::string log;
        makeResult = RunProgram(
            std::string(QUANDREL_TOOLS_DIR) + "/make_demo_game",
            {(demo->Path() / "game").string(), std::string(FREEDOOM_DIR) + "/freedoom2.wad"},
            demo->Path().string(), log);
        makeLog = log;
    }
    static void TearDownTestSuite() {
        delete demo;
        demo = nullptr;
    }
    // Every test needs a built demo and a fresh run state; ResetRun runs again in TearDown so
    // state left by one test does not carry into the next.
    void SetUp() override {
        ASSERT_EQ(makeResult, 0) << makeLog;
        ASSERT_TRUE(ResetRun());
    }
    void TearDown() override { ASSERT_TRUE(ResetRun()); }

    // An empty name gives the game folder itself, which the batch tests use as their working
    // directory.
    static std::string Game(const std::string& name) {
        return (demo->Path() / "game" / name).string();
    }

    static TempDir* demo;
    static int makeResult;
    static std::string makeLog;
};

TempDir* DemoGameTest::demo = nullptr;
int DemoGameTest::makeResult = -1;
std::string DemoGameTest::makeLog;

// Entry names of a WAD's directory.
std::set<std::string> WadEntryNames(const std::string& path) {
    const std::vector<std::uint8_t> wad = ReadFileBytes(path);
    const auto le32 = [&](std::size_t at) {
        return std::size_t(wad[at]) | std::size_t(wad[at + 1]) << 8 |
               std::size_t(wad[at + 2]) << 16 | std::size_t(wad[at + 3]) << 24;
    };
    std::set<std::string> names;
    // The WAD header holds the entry count at byte 4 and the directory offset at byte 8, both
    // little-endian; each 16-byte directory entry has an 8-byte NUL-padded name at its offset 8,
    // cut at the first NUL. With the directory at 1000, entry 2's name is bytes 1040 to 1047.
    for (std::size_t i = 0, count = le32(4), dir = le32(8); i < count; ++i) {
        std::string name(wad.begin() + static_cast<std::ptrdiff_t>(dir + i * 16 + 8),
                         wad.begin() + static_cast<std::ptrdiff_t>(dir + i * 16 + 16));
        names.insert(name.substr(0, name.find('\0')));
    }
    return names;
}

} // namespace

TEST_F(DemoGameTest, TablesComeFromTheWad) {
    EXPECT_EQ(ReadFileBytes(Game("doom2.exe")).size(), 686921u);
    EXPECT_TRUE(std::filesystem::exists(Game("doom2.wad")));
    EXPECT_TRUE(std::filesystem::exists(Game("quandrel.ini")));
    EXPECT_EQ(ReadFileBytes(Game("patches/normal20.qvr")).size(), 66794u);

    SetCurrentProfileIndex(2);
    SetCurrentVersionCode(2);
    ASSERT_TRUE(OpenExecutable(Game("doom2.exe")));
    ASSERT_TRUE(LoadTables());
    const GameTables& t = Tables();
    const VersionProfile& profile = CurrentProfile();
    const std::set<std::string> entries = WadEntryNames(Game("doom2.wad"));

    // The text block holds exactly the release's strings and bytes; the first
    // string is the first sprite's name.
    EXPECT_EQ(TextStringOffset(t, profile.textStringCount - 1) +
                  TextSlotSize(TextAt(t, TextStringOffset(t, profile.textStringCount - 1)).size()),
              profile.textSize);
    EXPECT_EQ(PointerToTextOffset(SpritePointer(t, 0)), 0);

    // Every frame in use names a picture of the WAD and chains within its sprite.
    int framesInUse = 0;
    // Frame 0 is left out and a negative duration marks a frame as unused. The frame letter is 'A'
    // plus the masked sub-number, so sub-number 2 gives 'C'. It must match a WAD entry whose first
    // four characters are the sprite name, either at position 4 or, for entries of eight or more
    // characters, at position 6.
    for (int frame = 1; frame < profile.frameCount; ++frame) {
        if (FrameValue(t, frame, FrameField::duration) < 0) {
            continue;
        }
        ++framesInUse;
        const int sprite = FrameValue(t, frame, FrameField::spriteNumber);
        const std::string name = TextAtPointer(t, SpritePointer(t, sprite));
        const char letter = static_cast<char>(
            'A' + (FrameValue(t, frame, FrameField::spriteSubNumber) & SpriteSubNumberMask));
        const bool inWad = std::any_of(entries.begin(), entries.end(), [&](const std::string& e) {
            return e.size() >= 6 && e.compare(0, 4, name) == 0 &&
                   (e[4] == letter || (e.size() >= 8 && e[6] == letter));
        });
        EXPECT_TRUE(inWad) << name << letter;
        const int next = FrameValue(t, frame, FrameField::nextFrame);
        EXPECT_EQ(FrameValue(t, next, FrameField::spriteNumber), sprite) << frame;
    }
    EXPECT_GT(framesInUse, 300);

    // Every sound names a "DS" entry of the WAD.
    for (int sound = 0; sound < profile.soundCount; ++sound) {
        // Names are upper-cased before lookup because the set compares entry names exactly, with
        // the DS prefix added.
        std::string name = TextAtPointer(t, SoundValue(t, sound, SoundField::namePointer));
        for (char& ch : name) {
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        EXPECT_EQ(entries.count("DS" + name), 1u) << name;
    }
    // Things use frames of their sprite and real sounds.
    const int normal = ThingValue(t, 11, ThingField::normalFrame);
    EXPECT_GT(normal, 0);
    EXPECT_GE(ThingValue(t, 11, ThingField::deathFrame), normal);
    EXPECT_GE(ThingValue(t, 11, ThingField::alertSound), 1);
    EXPECT_LE(ThingValue(t, 11, ThingField::alertSound), profile.soundCount);
    EXPECT_EQ(WeaponValue(t, 0, WeaponField::ammoType), 5);
    EXPECT_EQ(MaxAmmo(t, 1), 50);

    // A DOS program first, the demo's fixed pattern after it up to the tables.
    const std::vector<std::uint8_t> exe = ReadFileBytes(Game("doom2.exe"));
    EXPECT_EQ(std::string(exe.begin(), exe.begin() + 2), "MZ");
    const std::string beforeTables(exe.begin(), exe.begin() + 4096);
    EXPECT_NE(beforeTables.find("Quandrel demo executable. Quandrel"), std::string::npos);
}

// Runs the real binary in the game folder. -save writes into the patches subfolder, and from the
// unedited demo it must equal the shipped default patch; -load of that patch must leave the
// executable unchanged, and -diff must exit 0.
TEST_F(DemoGameTest, BatchModeRunsOnTheDemo) {
    std::string log;
    ASSERT_EQ(RunProgram(QUANDREL_BINARY, {"-save", "copy.qvr"}, Game(""), log), 0) << log;
    EXPECT_NE(log.find("Using Doom ][, Hell On Earth."), std::string::npos) << log;
    // Saved from the unedited demo, the patch is the demo's default patch.
    EXPECT_EQ(ReadFileBytes(Game("patches/copy.qvr")), ReadFileBytes(Game("patches/normal20.qvr")));
    const std::vector<std::uint8_t> before = ReadFileBytes(Game("doom2.exe"));
    ASSERT_EQ(RunProgram(QUANDREL_BINARY, {"-load", "copy.qvr"}, Game(""), log), 0) << log;
    EXPECT_EQ(ReadFileBytes(Game("doom2.exe")), before);
    // The unedited demo holds its defaults: nothing to list.
    const SplitRun diff = RunSplit(QUANDREL_BINARY, {"-diff"}, Game(""));
    EXPECT_EQ(diff.exitCode, 0) << diff.err;
    EXPECT_EQ(diff.out, "0 differences\n");
}

namespace {

// The tool runs from the target's parent folder, with the target folder and the IWAD path as its
// two arguments.
int MakeDemo(const std::filesystem::path& directory, const std::string& iwad, std::string& log) {
    return RunProgram(std::string(QUANDREL_TOOLS_DIR) + "/make_demo_game",
                      {directory.string(), iwad}, directory.parent_path().string(), log);
}

const std::string FreedoomWad = std::string(FREEDOOM_DIR) + "/freedoom2.wad";

} // namespace

// For each file the tool might make, a folder holding only that file with foreign content must be
// refused with the tool's message. The file must be left as it was, and no other file or link may
// be created. Only regular files and links are counted, so the pre-made patches folder keeps the
// expected count at one.
TEST(DemoGameTool, RefusesADirectoryThatHoldsAGame) {
    const TempDir scratch;
    const std::vector<std::uint8_t> mine = {'m', 'i', 'n', 'e'};
    for (const char* file :
         {"doom2.exe", "DOOM2.EXE", "doom2.wad", "quandrel.ini", "patches/normal20.qvr"}) {
        SCOPED_TRACE(file);
        const std::filesystem::path game = scratch.Path() / "game";
        std::filesystem::remove_all(game);
        std::filesystem::create_directories(game / "patches");
        WriteFileBytes((game / file).string(), mine);
        std::string log;
        EXPECT_NE(MakeDemo(game, FreedoomWad, log), 0) << log;
        EXPECT_NE(log.find("is not a demo made by make_demo_game"), std::string::npos) << log;
        EXPECT_EQ(ReadFileBytes((game / file).string()), mine);
        std::size_t entries = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(game)) {
            entries += entry.is_regular_file() || entry.is_symlink() ? 1 : 0;
        }
        EXPECT_EQ(entries, 1u) << "nothing was added";
    }
    // Given the game's own WAD as the IWAD, the WAD stays as it was.
    const std::filesystem::path game = scratch.Path() / "game";
    std::filesystem::remove_all(game);
    std::filesystem::create_directories(game);
    std::filesystem::copy_file(FreedoomWad, game / "doom2.wad");
    std::string log;
    // Passing the game's own WAD as the IWAD must fail without replacing that WAD by a link or
    // changing its size.
    EXPECT_NE(MakeDemo(game, (game / "doom2.wad").string(), log), 0) << log;
    EXPECT_FALSE(std::filesystem::is_symlink(game / "doom2.wad"));
    EXPECT_EQ(std::filesystem::file_size(game / "doom2.wad"),
              std::filesystem::file_size(FreedoomWad));
}

// A second run over the tool's own output must succeed, give identical executable and patch bytes
// and keep unrelated files. equivalent() requires the game's doom2.wad to still resolve to the
// same file as the Freedoom WAD.
TEST(DemoGameTool, MakesItsOwnDemoAgain) {
    const TempDir scratch;
    const std::filesystem::path game = scratch.Path() / "game";
    std::filesystem::create_directories(game);
    WriteFileBytes((game / "notes.txt").string(), {'x'}); // files of others stay
    std::string log;
    ASSERT_EQ(MakeDemo(game, FreedoomWad, log), 0) << log;
    const std::vector<std::uint8_t> exe = ReadFileBytes((game / "doom2.exe").string());
    const std::vector<std::uint8_t> patch = ReadFileBytes((game / "patches/normal20.qvr").string());
    // Again, with the demo's own doom2.wad as the IWAD: no link to itself.
    ASSERT_EQ(MakeDemo(game, (game / "doom2.wad").string(), log), 0) << log;
    EXPECT_TRUE(std::filesystem::equivalent(game / "doom2.wad", FreedoomWad));
    EXPECT_EQ(ReadFileBytes((game / "doom2.exe").string()), exe);
    EXPECT_EQ(ReadFileBytes((game / "patches/normal20.qvr").string()), patch);
    EXPECT_EQ(ReadFileBytes((game / "notes.txt").string()), std::vector<std::uint8_t>{'x'});
}
