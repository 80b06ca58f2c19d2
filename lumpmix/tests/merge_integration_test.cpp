// The combining commands and the restore command on copies of the Freedoom
// IWADs, with the real game as judge of what they write.
#include "base/files.h"
#include "testing/temp_dir.h"
#include "tests/engine_judge.h"
#include "tests/freedoom_fixtures.h"
#include "tests/run_program.h"
#include "tests/wad_builder.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Time stamp in seconds given to the copied main WAD, so a restore can be checked to bring the
// stamp back exactly.
constexpr std::int32_t OldTime = 1000000000;

// Each test runs once per Freedoom IWAD given at instantiation; `Game()` gives the file paths,
// level names and episode and map used by the engine check.
class MergeIntegrationTest : public ::testing::TestWithParam<const FreedoomIwad*> {
  protected:
    const FreedoomIwad& Game() const { return *GetParam(); }

    // The IWAD copied under the name lumpmix looks for, with an old time stamp,
    // and the PWADs built from its lumps.
    void SetUp() override {
        // The unmodified IWAD stays open as the reference that every later comparison uses.
        iwad = std::make_unique<LumpSource>(Game().path);
        mainPath = dir.Path() / Game().mainName;
        // The copy sits in the temporary directory under the name the program searches for, and
        // `DOOMWADDIR` points there.
        fs::copy_file(Game().path, mainPath);
        SetFileTime(mainPath.c_str(), FileTime{OldTime, 0});
        // MONSTER.WAD is built from the IWAD's own lumps, and its bytes are kept so restores can
        // be compared with them.
        monster = BuildWadBytes(MonsterPwad(*iwad, Game()));
        WriteFileBytes(dir.Path() / "MONSTER.WAD", monster);
    }

    // Runs the program in the temporary directory with `DOOMWADDIR` set to it, so the main WAD
    // found is the copy and never an installed one.
    ChildResult Lumpmix(const std::vector<std::string>& args) {
        RunOptions options;
        options.workDir = dir.Path().string();
        options.setEnv = {{"DOOMWADDIR", dir.Path().string()}};
        return RunLumpmix(args, options);
    }

    // The engine runs in its own subdirectory and plays the game's chosen episode and map with the
    // given PWADs.
    EngineVerdict Judge(const std::string& iwadPath, const std::vector<std::string>& pwads) {
        const fs::path work = dir.Path() / "engine";
        fs::create_directories(work);
        return EngineJudge(work.string(), iwadPath, pwads, Game().episode, Game().map);
    }

    std::string Path(const std::string& name) const { return (dir.Path() / name).string(); }

    TempDir dir;
    std::unique_ptr<LumpSource> iwad;
    fs::path mainPath;
    Bytes monster;
};

TEST_P(MergeIntegrationTest, MergedMainWadPlaysAndTwoRestoresGiveItBack) {
    const Bytes original = ReadFileBytes(mainPath);
    const ChildResult merge = Lumpmix({"-merge", "MONSTER.WAD"});
    ASSERT_EQ(merge.exitCode, 0) << merge.err;
    EXPECT_NE(merge.out.find("The WAD file " + mainPath.string() + " will be modified\n"),
              std::string::npos)
        << merge.out;
    const Bytes merged = ReadFileBytes(mainPath);
    // Only the 12-byte WAD header may change in the old part of the file: merging appends new data
    // and a new directory after the original bytes.
    EXPECT_TRUE(std::equal(original.begin() + 12, original.end(), merged.begin() + 12));

    const LumpSource result(mainPath.string());
    const auto length = static_cast<std::int32_t>(original.size());
    // Entries the PWAD did not replace keep their place in the file.
    EXPECT_EQ(result.starts[static_cast<std::size_t>(result.Index("PLAYPAL"))],
              iwad->starts[static_cast<std::size_t>(iwad->Index("PLAYPAL"))]);
    // TROOA1 was replaced, so its new data must lie at or beyond the old file length.
    EXPECT_GE(result.starts[static_cast<std::size_t>(result.Index("TROOA1"))], length);
    EXPECT_EQ(result.Between("S_START", "S_END").size(), iwad->Between("S_START", "S_END").size());
    // Replaced flats keep their places; the new flat comes last.
    std::vector<std::string> flats = iwad->Between("F1_START", "F1_END");
    flats.push_back("MIXFLAT");
    EXPECT_EQ(result.Between("F1_START", "F1_END"), flats);
    EXPECT_EQ(result.Lump(Game().level),
              Bytes()); // level headers hold no data
    const int level = result.Index(Game().level);
    // The entry after the level marker must hold what followed the donor level in the IWAD.
    EXPECT_EQ(result.LumpAt(level + 1), iwad->LumpAt(iwad->Index(Game().donor) + 1));
    EXPECT_EQ(result.Lump("TEXTURE1").size(), iwad->Lump("TEXTURE1").size() + 4 + 22 + 10);
    EXPECT_EQ(result.names.back(), "_MORVIK_");

    // A second change: a picture named like a sprite in a PWAD without sprites.
    WriteFileBytes(Path("GRAPHIC.WAD"), BuildWadBytes(GraphicPwad(*iwad)));
    // A later stamp for the second merge lets the first restore be checked to return this one and
    // not the original.
    SetFileTime(mainPath.c_str(), FileTime{OldTime + 60, 0});
    ASSERT_EQ(Lumpmix({"-merge", "GRAPHIC.WAD"}).exitCode, 0);
    const LumpSource twice(mainPath.string());
    // The sprite's data is replaced in place, so the name still appears once.
    EXPECT_EQ(twice.Lump("PISGA0"), iwad->Lump("PISGB0"));
    EXPECT_EQ(std::count(twice.names.begin(), twice.names.end(), "PISGA0"), 1);

    const EngineVerdict verdict = Judge(mainPath.string(), {});
    EXPECT_TRUE(verdict.playedThrough) << verdict.failure << "\n" << verdict.output;

    // Each restore undoes one change and re-creates the PWAD merged by it.
    const Bytes graphic = ReadFileBytes(Path("GRAPHIC.WAD"));
    fs::remove(Path("GRAPHIC.WAD"));
    fs::remove(Path("MONSTER.WAD"));
    // Both PWADs are deleted first, so each restore has to re-create the one it undoes. Without an
    // argument the restore works on the main WAD. The first call undoes the GRAPHIC.WAD merge and
    // brings back the once-merged bytes and the OldTime + 60 stamp.
    ASSERT_EQ(Lumpmix({"-restor"}).exitCode, 0);
    EXPECT_EQ(ReadFileBytes(mainPath), merged);
    EXPECT_EQ(GetFileTime(mainPath.c_str()).seconds, OldTime + 60);
    EXPECT_EQ(ReadFileBytes(Path("GRAPHIC.WAD")), graphic);
    // The second restore, naming the file, undoes the MONSTER.WAD merge and brings back the
    // original bytes, the original stamp and MONSTER.WAD itself.
    const ChildResult restore = Lumpmix({"-restor", mainPath.string()});
    ASSERT_EQ(restore.exitCode, 0) << restore.err;
    EXPECT_NE(restore.out.find("Restoration of " + mainPath.string() + " should be successful.\n"),
              std::string::npos);
    EXPECT_EQ(ReadFileBytes(mainPath), original);
    EXPECT_EQ(GetFileTime(mainPath.c_str()).seconds, OldTime);
    EXPECT_EQ(ReadFileBytes(Path("MONSTER.WAD")), monster);
}

TEST_P(MergeIntegrationTest, AddedPwadPlaysOverTheIwadAndIsNeverOverwritten) {
    const ChildResult add = Lumpmix({"-add", "MONSTER.WAD", "OUT.WAD"});
    ASSERT_EQ(add.exitCode, 0) << add.err;
    EXPECT_NE(add.out.find("Addition of Sprites and Floors is complete\n"), std::string::npos);
    const LumpSource out(Path("OUT.WAD"));
    for (std::size_t i = 0; i < out.names.size(); ++i) {
        // Every entry's data in the written PWAD starts on a 4-byte boundary.
        EXPECT_EQ(out.starts[i] % 4, 0) << out.names[i];
    }
    EXPECT_EQ(out.Between("S_START", "S_END").size(), iwad->Between("S_START", "S_END").size());
    EXPECT_EQ(out.Index("PLAYPAL"), -1); // only sprites and flats come from the main WAD
    EXPECT_GE(out.Index("F_START"), 0);
    EXPECT_EQ(out.Lump("MIXFLAT"), iwad->Lump("FLOOR0_1"));

    const EngineVerdict verdict = Judge(Game().path, {Path("OUT.WAD")});
    EXPECT_TRUE(verdict.playedThrough) << verdict.failure << "\n" << verdict.output;

    const Bytes written = ReadFileBytes(Path("OUT.WAD"));
    // A second `-add` to the same output must fail with exit 251 and leave the written file byte
    // for byte as it was.
    const ChildResult again = Lumpmix({"-add", "MONSTER.WAD", "OUT.WAD"});
    EXPECT_EQ(again.exitCode, 251);
    EXPECT_EQ(again.err, "\nError: *** Won't overwrite existing file OUT.WAD ***\n");
    EXPECT_EQ(ReadFileBytes(Path("OUT.WAD")), written);
}

// Names the instances Phase1 and Phase2 by comparing the parameter's address with each fixture.
INSTANTIATE_TEST_SUITE_P(Freedoom, MergeIntegrationTest,
                         ::testing::Values(&Freedoom1Iwad(), &Freedoom2Iwad()),
                         [](const auto& test) {
                             return test.param == &Freedoom1Iwad() ? "Phase1" : "Phase2";
                         });

// Reuses the merge fixture for the commands that change a PWAD, run against the first Freedoom
// IWAD only.
class PwadIntegrationTest : public MergeIntegrationTest {};

TEST_P(PwadIntegrationTest, AppendCopiesTheMainWadsSpritesAndFlatsAndRestores) {
    const Bytes original = ReadFileBytes(Path("MONSTER.WAD"));
    ASSERT_EQ(Lumpmix({"-append", "MONSTER.WAD"}).exitCode, 0);
    const LumpSource appended(Path("MONSTER.WAD"));
    EXPECT_EQ(appended.Between("S_START", "S_END").size(),
              iwad->Between("S_START", "S_END").size());
    EXPECT_EQ(appended.Lump("PISGA0"), iwad->Lump("PISGA0"));
    EXPECT_EQ(appended.Index("PLAYPAL"), -1);
    EXPECT_EQ(appended.Index(Game().donor), -1);
    const std::vector<std::string> flats = appended.Between("F1_START", "F1_END");
    // NUKAGE1 must appear exactly once in the appended flat section.
    EXPECT_EQ(std::count(flats.begin(), flats.end(), "NUKAGE1"), 1);

    // Restoring the appended PWAD gives back its bytes from before the append.
    const ChildResult restore = Lumpmix({"-restor", "MONSTER.WAD"});
    ASSERT_EQ(restore.exitCode, 0) << restore.err;
    EXPECT_EQ(ReadFileBytes(Path("MONSTER.WAD")), original);
    // Nothing is stored inside an appended PWAD, so nothing is re-created.
    EXPECT_FALSE(
        fs::exists(Path(Game().mainName.substr(0, Game().mainName.size() - 4) + ".WAD") + ".x"));

    // With -sprites the PWAD keeps no flat at all, its own included.
    ASSERT_EQ(Lumpmix({"-sprites", "-append", "MONSTER.WAD"}).exitCode, 0);
    const LumpSource sprites(Path("MONSTER.WAD"));
    EXPECT_EQ(sprites.Index("F_START"), -1);
    EXPECT_EQ(sprites.Index("MIXFLAT"), -1);
    EXPECT_GE(sprites.Index("S_START"), 0);
}

// TEXTURES.WAD adds a texture and a patch to those of MONSTER.WAD; its bytes are kept to check
// that the restore re-creates it.
TEST_P(PwadIntegrationTest, JoinMergesBothTextureSetsAndRestores) {
    WriteFileBytes(Path("TEXTURES.WAD"), BuildWadBytes(TexturePwad(*iwad, "JOINTEX", "JOINPAT")));
    const Bytes textures = ReadFileBytes(Path("TEXTURES.WAD"));
    const ChildResult join = Lumpmix({"-join", "MONSTER.WAD", "TEXTURES.WAD"});
    ASSERT_EQ(join.exitCode, 0) << join.err;
    const LumpSource joined(Path("MONSTER.WAD"));
    // One merged TEXTURE1, then one merged PNAMES, after the flats.
    EXPECT_EQ(std::count(joined.names.begin(), joined.names.end(), "TEXTURE1"), 1);
    EXPECT_EQ(std::count(joined.names.begin(), joined.names.end(), "PNAMES"), 1);
    const int fEnd = joined.Index("F_END");
    EXPECT_EQ(joined.Index("TEXTURE1"), fEnd + 1);
    EXPECT_EQ(joined.Index("PNAMES"), fEnd + 2);
    const Bytes pnames = joined.Lump("PNAMES");
    const std::int32_t patchCount = GetInt32(pnames, 0);
    // The merged PNAMES holds the IWAD's patch names plus two, one from each PWAD.
    EXPECT_EQ(patchCount, GetInt32(iwad->Lump("PNAMES"), 0) + 2);
    const std::string names(pnames.begin() + 4, pnames.end());
    EXPECT_NE(names.find("MIXPAT1"), std::string::npos);
    EXPECT_NE(names.find("JOINPAT"), std::string::npos);
    const Bytes textureData = joined.Lump("TEXTURE1");
    const std::string texture1(textureData.begin(), textureData.end());
    for (const char* name : {"MIXTEX", "JOINTEX", "JOINTEXB"}) {
        EXPECT_NE(texture1.find(name), std::string::npos) << name;
    }

    fs::remove(Path("TEXTURES.WAD"));
    ASSERT_EQ(Lumpmix({"-restor", "MONSTER.WAD"}).exitCode, 0);
    EXPECT_EQ(ReadFileBytes(Path("MONSTER.WAD")), monster);
    EXPECT_EQ(ReadFileBytes(Path("TEXTURES.WAD")), textures);
}

// GRAPHIC.WAD has no texture lumps, so no merge message is printed. The texture set from
// TEXTURES.WAD, with its patch section, lands after PISGA0 in the order listed.
TEST_P(PwadIntegrationTest, JoinWithOneTextureSetMovesItToTheEndOfTheOtherEntries) {
    WriteFileBytes(Path("GRAPHIC.WAD"), BuildWadBytes(GraphicPwad(*iwad)));
    WriteFileBytes(Path("TEXTURES.WAD"), BuildWadBytes(TexturePwad(*iwad, "JOINTEX", "JOINPAT")));
    const ChildResult join = Lumpmix({"-join", "GRAPHIC.WAD", "TEXTURES.WAD"});
    ASSERT_EQ(join.exitCode, 0) << join.err;
    EXPECT_EQ(join.out.find("Merging TEXTURE1"), std::string::npos);
    const LumpSource joined(Path("GRAPHIC.WAD"));
    const std::vector<std::string> expected = {"PISGA0",  "PNAMES",   "TEXTURE1",
                                               "P_START", "P1_START", "JOINPAT",
                                               "P1_END",  "P_END",    "_MORVIK_"};
    EXPECT_EQ(joined.names, expected);
    EXPECT_EQ(joined.Lump("TEXTURE1"), LumpSource(Path("TEXTURES.WAD")).Lump("TEXTURE1"));
}

INSTANTIATE_TEST_SUITE_P(Freedoom, PwadIntegrationTest, ::testing::Values(&Freedoom1Iwad()),
                         [](const auto&) { return "Phase1"; });

// Uses the same fixture to break WADs on purpose, which shows that the engine check can fail and
// name the bad lump.
class BrokenWadTest : public MergeIntegrationTest {};

// The game's check must be able to fail: WADs broken on purpose do not play.
TEST_P(BrokenWadTest, ASpriteOutsideItsSectionFailsTheGamesCheck) {
    Bytes wad = ReadFileBytes(mainPath);
    // WAD header: entry count at byte 4, directory offset at byte 8; each directory entry is 16
    // bytes.
    const std::int32_t count = GetInt32(wad, 4);
    const auto dirOffset = static_cast<std::size_t>(GetInt32(wad, 8));
    const auto entry = [&](int i) { return wad.begin() + dirOffset + 16 * i; };
    const int sprite = iwad->Index("PISGA0");
    const int start = iwad->Index("S_START");
    ASSERT_GT(sprite, start);
    ASSERT_LT(sprite, count);
    // Move the pistol's first frame in front of S_START.
    std::rotate(entry(start), entry(sprite), entry(sprite + 1));
    WriteFileBytes(mainPath, wad);
    const EngineVerdict verdict = Judge(mainPath.string(), {});
    EXPECT_FALSE(verdict.playedThrough);
    EXPECT_NE(verdict.output.find("PISG"), std::string::npos) << verdict.output;
}

TEST_P(BrokenWadTest, AFlatAnimationCutByAPartialReplacementFailsTheGamesCheck) {
    // The merge is expected to succeed; only the hand edit below breaks the WAD.
    WriteFileBytes(Path("PARTIAL.WAD"), BuildWadBytes(PartialAnimationPwad(*iwad)));
    ASSERT_EQ(Lumpmix({"-merge", "PARTIAL.WAD"}).exitCode, 0);
    // The merge keeps the replaced flat in its place; moved after the
    // animation's last flat, it cuts the animation.
    Bytes wad = ReadFileBytes(mainPath);
    const auto dirOffset = static_cast<std::size_t>(GetInt32(wad, 8));
    const auto entry = [&](int i) {
        return wad.begin() +
               static_cast<std::ptrdiff_t>(dirOffset + 16 * static_cast<std::size_t>(i));
    };
    const std::vector<std::string> names = LumpSource(mainPath.string()).names;
    const auto first =
        static_cast<int>(std::find(names.begin(), names.end(), "NUKAGE1") - names.begin());
    const auto last =
        static_cast<int>(std::find(names.begin(), names.end(), "NUKAGE3") - names.begin());
    ASSERT_LT(first, last);
    // Moves NUKAGE1's entry to just after NUKAGE3, so the animation's first frame no longer comes
    // first.
    std::rotate(entry(first), entry(first + 1), entry(last + 1));
    WriteFileBytes(mainPath, wad);
    const EngineVerdict verdict = Judge(mainPath.string(), {});
    EXPECT_FALSE(verdict.playedThrough);
    EXPECT_NE(verdict.output.find("NUKAGE"), std::string::npos) << verdict.output;
}

INSTANTIATE_TEST_SUITE_P(Freedoom, BrokenWadTest, ::testing::Values(&Freedoom1Iwad()),
                         [](const auto&) { return "Phase1"; });

} // namespace
