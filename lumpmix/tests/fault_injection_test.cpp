// In-place commands stopped by failing writes at points across their whole
// run must leave their target reading exactly as before.
#include "testing/child_process.h"
#include "testing/temp_dir.h"
#include "tests/freedoom_fixtures.h"
#include "tests/in_place_commands.h"
#include "tests/wad_builder.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Each test gets its own TempDir, while the three suite-wide pointers below are built once in
// SetUpTestSuite and freed in TearDownTestSuite.
class FaultInjectionTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The Freedoom IWAD is opened once, and both PWAD images are built from its lumps, so
        // every test copies the same bytes.
        iwad = new LumpSource(Freedoom1Iwad().path);
        // A second PWAD with a texture set of its own, so that -join merges textures.
        monster = new Bytes(BuildWadBytes(MonsterPwad(*iwad, Freedoom1Iwad())));
        textures = new Bytes(BuildWadBytes(TexturePwad(*iwad, "JOINTEX", "JOINPAT")));
    }
    static void TearDownTestSuite() {
        delete iwad;
        delete monster;
        delete textures;
    }

    // A fresh directory with DOOM.WAD, MONSTER.WAD and TEXTURES.WAD.
    void Populate(const fs::path& where) {
        fs::create_directories(where);
        // overwrite_existing lets Populate run again over a directory that already holds the
        // files.
        fs::copy_file(Freedoom1Iwad().path, where / "DOOM.WAD",
                      fs::copy_options::overwrite_existing);
        WriteFileBytes(where / "MONSTER.WAD", *monster);
        WriteFileBytes(where / "TEXTURES.WAD", *textures);
    }

    // The child runs in `where`, with DOOMWADDIR pointing there as well, so the program finds the
    // copied DOOM.WAD; the whole runs pass -1 as fileSizeLimit and expect success.
    ChildResult Run(const fs::path& where, const std::vector<std::string>& args,
                    long long fileSizeLimit) {
        ChildRequest request;
        request.argv = {LUMPMIX_BINARY};
        request.argv.insert(request.argv.end(), args.begin(), args.end());
        request.workDir = where.string();
        request.env = {{"DOOMWADDIR", where.string()}};
        request.fileSizeLimit = fileSizeLimit;
        return RunChild(request);
    }

    // Runs the command once whole to learn where its writes go, then again
    // with writes failing at points from the first new byte to the last.
    void ExpectSafeAtEveryPoint(const InPlaceCommand& command) {
        SCOPED_TRACE(command.what);
        const fs::path whole = dir.Path() / "whole";
        Populate(whole);
        // The target is read before the whole run, because that run changes it in place.
        const Bytes original = ReadFileBytes(whole / command.target);
        const ChildResult done = Run(whole, command.args, -1);
        ASSERT_EQ(done.exitCode, 0) << done.err;
        const Bytes changed = ReadFileBytes(whole / command.target);
        const auto oldLength = static_cast<long long>(original.size());
        const auto newLength = static_cast<long long>(changed.size());
        // In the WAD header, the 32-bit directory offset is at byte 8, so this is where the
        // rewritten directory starts.
        const long long dirOffset = GetInt32(changed, 8);
        const long long recordAt = dirOffset - 80;
        // The limits run from the old end of the file, through the data added before recordAt,
        // into the region just before the directory and into the directory itself; e.g. oldLength
        // 1000, dirOffset 4000, newLength 4500 gives 1000, 1001, 1973, 2946, 3960, 4250 and 4499.
        const std::vector<long long> limits = {
            oldLength,
            oldLength + 1,
            oldLength + (recordAt - oldLength) / 3,
            oldLength + 2 * (recordAt - oldLength) / 3,
            recordAt + 40,
            dirOffset + (newLength - dirOffset) / 2,
            newLength - 1,
        };
        // A second directory keeps the failing runs away from the result of the whole run.
        const fs::path failing = dir.Path() / "failing";
        Populate(failing);
        for (const long long limit : limits) {
            SCOPED_TRACE("writes fail from byte " + std::to_string(limit));
            // Only the target is put back before each run; the other files stay as Populate wrote
            // them.
            WriteFileBytes(failing / command.target, original);
            const ChildResult stopped = Run(failing, command.args, limit);
            // 251 with the "Error: ***" line is how a fatal end shows, as files_test also checks.
            EXPECT_EQ(stopped.exitCode, 251) << stopped.out << stopped.err;
            EXPECT_NE(stopped.err.find("\nError: *** "), std::string::npos) << stopped.err;
            const Bytes after = ReadFileBytes(failing / command.target);
            // The file may keep bytes past its old end; only its original prefix must read the
            // same.
            ASSERT_GE(after.size(), original.size());
            EXPECT_TRUE(std::equal(original.begin(), original.end(), after.begin()))
                << "the original bytes changed";
        }
        fs::remove_all(whole);
        fs::remove_all(failing);
    }

    static LumpSource* iwad;
    static Bytes* monster;
    static Bytes* textures;
    TempDir dir;
};

LumpSource* FaultInjectionTest::iwad = nullptr;
Bytes* FaultInjectionTest::monster = nullptr;
Bytes* FaultInjectionTest::textures = nullptr;

TEST_F(FaultInjectionTest, MergeLeavesTheMainWadAsItWas) {
    ExpectSafeAtEveryPoint(MergeCommand);
}

TEST_F(FaultInjectionTest, AppendLeavesThePwadAsItWas) {
    ExpectSafeAtEveryPoint(AppendCommand);
}

TEST_F(FaultInjectionTest, JoinLeavesTheIncompletePwadAsItWas) {
    ExpectSafeAtEveryPoint(JoinCommand);
}

// Merging first stores MONSTER.WAD inside DOOM.WAD; deleting the file then means -restor has to
// write it again from that stored copy.
TEST_F(FaultInjectionTest, ARestoreThatCannotRecreateTheStoredWadChangesNothing) {
    const fs::path where = dir.Path() / "restore";
    Populate(where);
    ASSERT_EQ(Run(where, {"-merge", "MONSTER.WAD"}, -1).exitCode, 0);
    const Bytes merged = ReadFileBytes(where / "DOOM.WAD");
    fs::remove(where / "MONSTER.WAD");
    // Room for the program's output, not for the stored PWAD: the restore
    // stops rather than cut off the only copy of it.
    const long long limit = 65536;
    // Without this, the stored PWAD could fit under the limit and the restore would not be
    // stopped.
    ASSERT_GT(monster->size(), static_cast<std::size_t>(limit));
    const ChildResult restore = Run(where, {"-restor"}, limit);
    EXPECT_EQ(restore.exitCode, 251) << restore.err;
    EXPECT_EQ(restore.err, "\nError: *** Can't write MONSTER.WAD: File too large ***\n");
    // Neither the main WAD nor the directory may change: no partial MONSTER.WAD and no leftover
    // temporary file.
    EXPECT_EQ(ReadFileBytes(where / "DOOM.WAD"), merged);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(where)) {
        files.push_back(entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"DOOM.WAD", "TEXTURES.WAD"}));

    // With room enough it goes through.
    ASSERT_EQ(Run(where, {"-restor"}, -1).exitCode, 0);
    // The recreated PWAD must match the original image byte for byte.
    EXPECT_EQ(ReadFileBytes(where / "MONSTER.WAD"), *monster);
}

} // namespace
