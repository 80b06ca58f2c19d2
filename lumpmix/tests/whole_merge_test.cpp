// Merges with the WADs modders use today: every entry of both WADs kept in
// its place, the results started by both engines, every change undone byte
// for byte.
#include "base/files.h"
#include "testing/temp_dir.h"
#include "tests/engine_judge.h"
#include "tests/freedoom_fixtures.h"
#include "tests/run_program.h"
#include "tests/wad_builder.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t OldTime = 1000000000;
constexpr std::int32_t OldNanoseconds = 123456789;

using Names = std::vector<std::string>;

// The names of `result` from `first` on, `count` of them.
Names NamesFrom(const LumpSource& result, const std::string& first, std::size_t count) {
    // The end is clamped to the list's size, so asking for more names than remain gives the
    // shorter tail: with 12 names, `first` at index 10 and `count` 5, min(15, 12) is 12 and two
    // names come back.
    const auto at = static_cast<std::size_t>(result.Index(first));
    return Names(result.names.begin() + static_cast<std::ptrdiff_t>(at),
                 result.names.begin() +
                     static_cast<std::ptrdiff_t>(std::min(at + count, result.names.size())));
}

// How often each name appears.
std::map<std::string, int> NameCounts(const Names& names) {
    // operator[] starts an unseen name at zero, so repeated names such as the lumps of every level
    // get their true multiplicity: {"THINGS", "THINGS", "MAP01"} gives THINGS 2 and MAP01 1.
    std::map<std::string, int> counts;
    for (const std::string& name : names) {
        ++counts[name];
    }
    return counts;
}

// Freedoom's second game copied under the name lumpmix looks for, with an
// old time stamp.
class WholeMergeTest : public ::testing::Test {
  protected:
    // `iwad` is parsed from the fixture's own file, not from the copy, so it stays the unmerged
    // reference for counts and bytes while the copy in the temporary directory is merged and
    // restored.
    void SetUp() override {
        iwad = std::make_unique<LumpSource>(Game().path);
        mainPath = dir.Path() / Game().mainName;
        fs::copy_file(Game().path, mainPath);
        // Stamped after the copy so that the restore checks compare against these known values.
        SetFileTime(mainPath.c_str(), FileTime{OldTime, OldNanoseconds});
    }

    static const FreedoomIwad& Game() { return Freedoom2Iwad(); }

    // The temporary directory is both working directory and DOOMWADDIR, so bare names like
    // "NEW.WAD" and the main WAD's name resolve there, and a WAD re-created by -restor in the
    // current directory lands there too.
    ChildResult Lumpmix(const std::vector<std::string>& args) {
        RunOptions options;
        options.workDir = dir.Path().string();
        options.setEnv = {{"DOOMWADDIR", dir.Path().string()}};
        return RunLumpmix(args, options);
    }

    std::string Path(const std::string& name) const { return (dir.Path() / name).string(); }

    // Returns the full path so a caller can read back the bytes just written, as the parameterized
    // test does before it deletes the file.
    std::string Write(const std::string& name, const TestWad& wad) {
        WriteFileBytes(Path(name), BuildWadBytes(wad));
        return Path(name);
    }

    // Each engine in turn plays the demo on the game's first level.
    void ExpectBothEnginesStart(const std::string& iwadPath, const Names& pwads) {
        // The same "engine" directory is emptied and made again for each engine, so nothing one
        // run leaves there reaches the next.
        for (const Engine engine : Engines) {
            const fs::path work = dir.Path() / "engine";
            fs::remove_all(work);
            fs::create_directories(work);
            const EngineVerdict verdict = EngineJudge(work.string(), iwadPath, pwads,
                                                      Game().episode, Game().map, 105, engine);
            EXPECT_TRUE(verdict.playedThrough)
                << EnginePath(engine) << ": " << verdict.failure << "\n"
                << verdict.output;
        }
    }

    TempDir dir;
    std::unique_ptr<LumpSource> iwad;
    fs::path mainPath;
};

// A PWAD merged into the main WAD: what the result must hold beyond every
// entry of the main WAD (but those the PWAD takes away), and whether the
// game must start on it.
struct MergeCase {
    // Used both by PrintTo and by the instantiation's name generator, so it must be unique among
    // the cases and made only of letters, digits and underscores, as gtest test names require.
    const char* name;
    std::function<TestWad(const LumpSource& iwad)> pwad;
    std::function<void(const LumpSource& iwad, const LumpSource& merged, const ChildResult& run)>
        check;
    bool starts;
    // Names whose count may drop in the merged WAD; the test adds one to each before comparing.
    // For TextLevel each of the ten binary level lumps gets one back, covering MAP01's copies that
    // the text level replaces.
    Names takenAway = {};
};

// gtest prints the parameter through this in failure messages; only the name is printed, never the
// std::function members.
void PrintTo(const MergeCase& c, std::ostream* out) {
    *out << c.name;
}

// The lumps of a level in the binary format.
const Names BinaryLevelLumps = {"THINGS",   "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
                                "SSECTORS", "NODES",    "SECTORS",  "REJECT",   "BLOCKMAP"};

// Fields in order: name, PWAD builder, check, whether the engines must start the result, and
// optionally the names taken away.
const MergeCase MergeCases[] = {
    {"PartialTextureSet",
     [](const LumpSource& iwad) { return TexturePwad(iwad, "NEWTEX", "NEWPAT"); },
     [](const LumpSource& iwad, const LumpSource& merged, const ChildResult&) {
         // The main WAD's textures and patch names all stay, the PWAD's are added.
         EXPECT_EQ(GetInt32(merged.Lump("TEXTURE1"), 0), GetInt32(iwad.Lump("TEXTURE1"), 0) + 2);
         // The first int32 of TEXTURE1 and PNAMES is their count, so the merge must add two
         // textures and one patch name to the main WAD's.
         const Bytes pnames = merged.Lump("PNAMES");
         EXPECT_EQ(GetInt32(pnames, 0), GetInt32(iwad.Lump("PNAMES"), 0) + 1);
         // The whole lump is searched as a string, so the name is found wherever its eight-byte
         // slot lies.
         EXPECT_NE(std::string(pnames.begin(), pnames.end()).find("NEWPAT"), std::string::npos);
     },
     true},
    {"PartialSecondTextureSet",
     [](const LumpSource& iwad) {
         // Only TEXTURE1 is renamed, so the main WAD's TEXTURE1 must come through with its count
         // unchanged and the two new textures land in TEXTURE2.
         TestWad wad = TexturePwad(iwad, "NEWTEX", "NEWPAT");
         for (TestEntry& entry : wad.entries) {
             if (entry.name == "TEXTURE1") {
                 entry.name = "TEXTURE2";
             }
         }
         return wad;
     },
     [](const LumpSource& iwad, const LumpSource& merged, const ChildResult&) {
         EXPECT_EQ(GetInt32(merged.Lump("TEXTURE1"), 0), GetInt32(iwad.Lump("TEXTURE1"), 0));
         // The new texture's first patch, third of the PWAD's own PNAMES, is
         // numbered as the merged PNAMES holds it: after the main WAD's names.
         const Bytes texture2 = merged.Lump("TEXTURE2");
         ASSERT_EQ(GetInt32(texture2, 0), 2);
         // The int32 after the count is the offset of the first texture record, whose first bytes
         // hold its name.
         const auto record = static_cast<std::size_t>(GetInt32(texture2, 4));
         EXPECT_EQ(std::string(texture2.begin() + static_cast<std::ptrdiff_t>(record),
                               texture2.begin() + static_cast<std::ptrdiff_t>(record) + 6),
                   "NEWTEX");
         // In the texture record 22 bytes come before the patch list, and each patch's index is
         // its third int16, at +4. If the main WAD's PNAMES held 400 names, the new patch must be
         // numbered 400.
         EXPECT_EQ(GetInt16(texture2, record + 22 + 4), GetInt32(iwad.Lump("PNAMES"), 0));
     },
     true},
    {"ReplacedAnimatedFlat",
     [](const LumpSource& iwad) {
         TestWad wad;
         // NUKAGE3's data is stored under the name NUKAGE1 inside the PWAD's own flat markers.
         wad.entries = {Marker("F_START"), WithData("NUKAGE1", iwad.Lump("NUKAGE3")),
                        Marker("F_END")};
         return wad;
     },
     [](const LumpSource& iwad, const LumpSource& merged, const ChildResult& run) {
         // The main WAD's F1 span must be the same before and after, and the merge must report no
         // "cuts".
         EXPECT_EQ(merged.Between("F1_START", "F1_END"), iwad.Between("F1_START", "F1_END"));
         EXPECT_EQ(merged.Lump("NUKAGE1"), iwad.Lump("NUKAGE3"));
         EXPECT_EQ(run.err.find("cuts"), std::string::npos) << run.err;
     },
     true},
    {"DsdaNamespaces", [](const LumpSource&) { return NamespacePwad(); },
     [](const LumpSource&, const LumpSource& merged, const ChildResult&) {
         // The PWAD's colormap marker pair must come through with WATERMAP alone between them.
         EXPECT_EQ(NamesFrom(merged, "C_START", 3), (Names{"C_START", "WATERMAP", "C_END"}));
         // The B span and SINETABL are compared with the lumps of the WAD at DsdaWadPath.
         const LumpSource dsda(DsdaWadPath);
         EXPECT_EQ(merged.Between("B_START", "B_END"), dsda.Between("B_START", "B_END"));
         EXPECT_EQ(merged.Lump("SINETABL"), dsda.Lump("SINETABL"));
     },
     true},
    {"ScriptedLevel",
     [](const LumpSource& iwad) { return LevelPwad(iwad, Freedoom2Iwad(), LevelFormat::Scripted); },
     [](const LumpSource& iwad, const LumpSource& merged, const ChildResult&) {
         // The main WAD's eleven names from MAP01 on, then BEHAVIOR, then MAP02 directly: BEHAVIOR
         // must close MAP01 and nothing else may come between.
         Names expected = NamesFrom(iwad, "MAP01", 11);
         expected.push_back("BEHAVIOR");
         expected.push_back("MAP02");
         EXPECT_EQ(NamesFrom(merged, "MAP01", 13), expected);
     },
     // A level with scripts is for engines of another game.
     false},
    {"TextLevel",
     [](const LumpSource& iwad) { return LevelPwad(iwad, Freedoom2Iwad(), LevelFormat::Text); },
     [](const LumpSource&, const LumpSource& merged, const ChildResult&) {
         // Right after MAP01 come the text-format lumps ending with ENDMAP, then MAP02, so no
         // binary lump of MAP01 is left.
         EXPECT_EQ(NamesFrom(merged, "MAP01", 6),
                   (Names{"MAP01", "TEXTMAP", "ZNODES", "DIALOGUE", "ENDMAP", "MAP02"}));
     },
     false,
     // It replaces the binary level whole.
     BinaryLevelLumps},
    {"SpritePack500", [](const LumpSource& iwad) { return SpritePackPwad(iwad, 'X', 500); },
     [](const LumpSource& iwad, const LumpSource& merged, const ChildResult&) {
         // The sprite span must grow by exactly the number of sprites in the pack.
         EXPECT_EQ(merged.Between("S_START", "S_END").size(),
                   iwad.Between("S_START", "S_END").size() + 500);
     },
     true},
    {"SpritePack1000", [](const LumpSource& iwad) { return SpritePackPwad(iwad, 'X', 1000); },
     [](const LumpSource& iwad, const LumpSource& merged, const ChildResult&) {
         EXPECT_EQ(merged.Between("S_START", "S_END").size(),
                   iwad.Between("S_START", "S_END").size() + 1000);
     },
     true},
};

class WholeMergeCaseTest : public WholeMergeTest,
                           public ::testing::WithParamInterface<MergeCase> {};

TEST_P(WholeMergeCaseTest, MergeKeepsEveryEntryStartsAndIsRestored) {
    const MergeCase& c = GetParam();
    // Read before the merge so the restored file can be compared byte for byte.
    const Bytes original = ReadFileBytes(mainPath);
    // Kept to prove that -restor re-creates NEW.WAD exactly after it has been deleted.
    const Bytes pwad = ReadFileBytes(Write("NEW.WAD", c.pwad(*iwad)));
    const ChildResult merge = Lumpmix({"-merge", "NEW.WAD"});
    ASSERT_EQ(merge.exitCode, 0) << merge.err;
    {
        const LumpSource merged(mainPath.string());
        // Every entry of the main WAD is still there, as often as it was.
        std::map<std::string, int> counts = NameCounts(merged.names);
        for (const std::string& name : c.takenAway) {
            ++counts[name];
        }
        // EXPECT_GE, not EQ: the PWAD may add copies of a name but none may be lost. A name
        // missing from the merged WAD reads 0 through operator[] and fails.
        for (const auto& [name, count] : NameCounts(iwad->names)) {
            EXPECT_GE(counts[name], count) << name;
        }
        c.check(*iwad, merged, merge);
    }
    // Cases marked not to start, such as the scripted and text levels, skip the engine run.
    if (c.starts) {
        ExpectBothEnginesStart(mainPath.string(), {});
    }

    // Deleted first because -restor discards its stored copy when a file of that name exists; the
    // final comparison would then prove nothing.
    fs::remove(Path("NEW.WAD"));
    // The option is spelled -restor, as lumpmix's own messages name it.
    const ChildResult restore = Lumpmix({"-restor"});
    ASSERT_EQ(restore.exitCode, 0) << restore.err;
    EXPECT_EQ(ReadFileBytes(mainPath), original);
    // Both the seconds and the nanoseconds of the old stamp must come back, not the merge's own
    // modification time.
    EXPECT_EQ(GetFileTime(mainPath.c_str()).seconds, OldTime);
    EXPECT_EQ(GetFileTime(mainPath.c_str()).nanoseconds, OldNanoseconds);
    EXPECT_EQ(ReadFileBytes(Path("NEW.WAD")), pwad);
}

// Each instantiated test is named after its MergeCase::name.
INSTANTIATE_TEST_SUITE_P(Freedoom2, WholeMergeCaseTest, ::testing::ValuesIn(MergeCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(WholeMergeTest, AddedPartialTextureSetStartsOverTheIwad) {
    Write("NEW.WAD", TexturePwad(*iwad, "NEWTEX", "NEWPAT"));
    // -add leaves the main WAD alone and writes OUT.WAD, so the engines load the fixture's
    // unchanged file with OUT.WAD as a PWAD.
    const ChildResult add = Lumpmix({"-add", "NEW.WAD", "OUT.WAD"});
    ASSERT_EQ(add.exitCode, 0) << add.err;
    const LumpSource out(Path("OUT.WAD"));
    EXPECT_EQ(GetInt32(out.Lump("TEXTURE1"), 0), GetInt32(iwad->Lump("TEXTURE1"), 0) + 2);
    ExpectBothEnginesStart(Game().path, {Path("OUT.WAD")});
}

// The game stops on such a texture: the merge names it and its patch, and
// stops before it writes anything.
TEST_F(WholeMergeTest, ATextureWhosePatchNeitherWadHoldsIsNamedAndNothingIsWritten) {
    TestWad wad;
    wad.entries = {WithData("PNAMES", PnamesData({"NOSUCHPT"})),
                   WithData("TEXTURE1", TextureData({TestTexture{"LOSTTEX", 64, 128, {{}}}}))};
    Write("NEW.WAD", wad);
    const Bytes original = ReadFileBytes(mainPath);
    const std::string warning =
        "Warning: ** Texture LOSTTEX uses patch NOSUCHPT, which neither WAD holds **\n";
    const std::string refusal = "use 1 patch(es) neither WAD holds: nothing was changed";
    // Each command must fail the same way: nothing written for -add and the main WAD unchanged for
    // -merge. Checking for OUT.WAD after -merge too shows neither run left one.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"-add", "NEW.WAD", "OUT.WAD"},
          std::vector<std::string>{"-merge", "NEW.WAD"}}) {
        SCOPED_TRACE(command.front());
        const ChildResult result = Lumpmix(command);
        EXPECT_EQ(result.exitCode, 251) << result.err;
        EXPECT_NE(result.err.find(warning), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(refusal), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(Path("OUT.WAD")));
        EXPECT_EQ(ReadFileBytes(mainPath), original);
    }
}

TEST_F(WholeMergeTest, AppendingOneKindSaysHowManyOfTheOtherAreLeftOutAndRestoreBringsThemBack) {
    const Bytes monster = ReadFileBytes(Write("MONSTER.WAD", MonsterPwad(*iwad, Game())));
    // The PWAD's own sprite count goes into the message expected from -flats.
    const std::size_t sprites =
        LumpSource(Path("MONSTER.WAD")).Between("SS_START", "SS_END").size();
    struct Case {
        const char* option;
        std::string said;
    };
    const Case cases[] = {
        {"-sprites", "4 flats of MONSTER.WAD are left out of its new directory: -restor brings "
                     "them back"},
        {"-flats", std::to_string(sprites) + " sprites of MONSTER.WAD are left out of its new "
                                             "directory: -restor brings them back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const ChildResult append = Lumpmix({c.option, "-append", "MONSTER.WAD"});
        ASSERT_EQ(append.exitCode, 0) << append.err;
        EXPECT_NE(append.err.find(c.said), std::string::npos) << append.err;
        // Restored after each option so the next one starts from the unchanged MONSTER.WAD. The
        // path is given because the file changed here is the PWAD, not the main WAD.
        ASSERT_EQ(Lumpmix({"-restor", "MONSTER.WAD"}).exitCode, 0);
        EXPECT_EQ(ReadFileBytes(Path("MONSTER.WAD")), monster);
    }
}

// A PWAD of more entries than engines faithful to the original game load is
// written, with a warning naming their limit; the faithful engine refuses it
// as the warning says, the engine of today starts it.
TEST_F(WholeMergeTest, AnOutputPwadOverTheFaithfulLimitIsWrittenWithAWarning) {
    Write("PACK.WAD", SpritePackPwad(*iwad, 'Y', 2500));
    const ChildResult add = Lumpmix({"-add", "PACK.WAD", "OUT.WAD"});
    ASSERT_EQ(add.exitCode, 0) << add.err;
    const LumpSource out(Path("OUT.WAD"));
    // The warning's count is read back from OUT.WAD, so the assertion first makes sure the output
    // really is over the limit.
    ASSERT_GT(out.names.size(), 4046u);
    EXPECT_NE(add.err.find("PWAD OUT.WAD holds " + std::to_string(out.names.size()) +
                           " entries: engines faithful to the original game load at most 4046"),
              std::string::npos)
        << add.err;

    const fs::path work = dir.Path() / "engine";
    fs::create_directories(work);
    // The faithful engine must refuse the file and mention the limit; the engine of today, started
    // afresh in the emptied work directory, must play through.
    const EngineVerdict faithful = EngineJudge(work.string(), Game().path, {Path("OUT.WAD")},
                                               Game().episode, Game().map, 105, Engine::Chocolate);
    EXPECT_FALSE(faithful.playedThrough);
    EXPECT_NE(faithful.output.find("4046"), std::string::npos) << faithful.output;
    fs::remove_all(work);
    fs::create_directories(work);
    const EngineVerdict today = EngineJudge(work.string(), Game().path, {Path("OUT.WAD")},
                                            Game().episode, Game().map, 105, Engine::Dsda);
    EXPECT_TRUE(today.playedThrough) << today.failure << "\n" << today.output;
}

} // namespace
