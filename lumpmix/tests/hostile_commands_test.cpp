// Hostile and damaged WADs given to the combining commands: each is refused
// as bad input (exit 251) before any file is touched, and no new file is left.
#include "testing/child_process.h"
#include "testing/temp_dir.h"
#include "tests/run_program.h"
#include "tests/wad_builder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace fs = std::filesystem;

namespace {

// Every file of a directory with its bytes.
using Snapshot = std::map<std::string, Bytes>;

Snapshot TakeSnapshot(const fs::path& where) {
    Snapshot files;
    for (const auto& entry : fs::directory_iterator(where)) {
        files[entry.path().filename().string()] = ReadFileBytes(entry.path());
    }
    return files;
}

std::vector<std::string> Names(const Snapshot& files) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
        names.push_back(name);
    }
    return names;
}

// A small main WAD: PNAMES and TEXTURE1, a wall patch, a sprite and a flat.
TestWad MainWad() {
    TestWad wad;
    wad.identification = "IWAD";
    wad.entries = {
        WithData("PLAYPAL", Bytes(768, 0x20)),
        WithData("PNAMES", PnamesData({"WALL1"})),
        WithData("TEXTURE1", TextureData({{"WALLTEX", 64, 64, {{0, 0, 0}}}})),
        Marker("S_START"),
        WithData("TROOA1", PictureData(16, 16)),
        Marker("S_END"),
        Marker("P_START"),
        WithData("WALL1", PictureData(64, 64)),
        Marker("P_END"),
        Marker("F_START"),
        Filled("FLOOR1", 4096, 0x33),
        Marker("F_END"),
    };
    return wad;
}

// A PWAD with one sprite and one texture of its own.
TestWad GoodPwad() {
    TestWad wad;
    wad.entries = {
        Marker("S_START"),
        WithData("POSSA1", PictureData(16, 16)),
        Marker("S_END"),
        WithData("TEXTURE1", TextureData({{"NEWTEX", 64, 64, {{0, 0, 0}}}})),
    };
    return wad;
}

struct Hostile {
    const char* what;
    std::optional<std::int32_t> start;
    std::optional<std::int32_t> size;
};

// A PWAD whose sprite BADSPR has the given directory values.
TestWad HostilePwad(const Hostile& hostile) {
    TestWad wad = GoodPwad();
    TestEntry bad = WithData("BADSPR", PictureData(16, 16));
    bad.start = hostile.start;
    bad.size = hostile.size;
    wad.entries.insert(wad.entries.begin() + 1, bad);
    return wad;
}

class HostileCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFileBytes(dir.Path() / "DOOM.WAD", BuildWadBytes(MainWad()));
        WriteFileBytes(dir.Path() / "GOOD.WAD", BuildWadBytes(GoodPwad()));
    }

    ChildResult Lumpmix(const std::vector<std::string>& args) {
        RunOptions options;
        options.workDir = dir.Path().string();
        return RunLumpmix(args, options);
    }

    TempDir dir;
};

TEST_F(HostileCommands, EntriesOutsideTheirFileAreRefusedBeforeAnythingIsWritten) {
    const std::int32_t pastEnd = 100000;
    const Hostile hostiles[] = {
        {"negative start", -100, {}},
        {"start past the end", pastEnd, {}},
        {"data past the end", {}, pastEnd},
        {"negative size", {}, -16},
        {"start and size overflowing", 0x7FFFFFF0, 0x7FFFFFF0},
    };
    const std::vector<std::string> commands[] = {
        {"-merge", "BAD.WAD"},
        {"-append", "BAD.WAD"},
        {"-join", "BAD.WAD", "GOOD.WAD"},
        {"-join", "GOOD.WAD", "BAD.WAD"},
        {"-add", "BAD.WAD", "OUT.WAD"},
    };
    for (const Hostile& hostile : hostiles) {
        WriteFileBytes(dir.Path() / "BAD.WAD", BuildWadBytes(HostilePwad(hostile)));
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(hostile.what) + ": " + command[0] + " " + command[1]);
            const Snapshot before = TakeSnapshot(dir.Path());
            const ChildResult ended = Lumpmix(command);
            EXPECT_EQ(ended.exitCode, 251) << ended.err;
            EXPECT_EQ(ended.err,
                      "\nError: *** WAD BAD.WAD: entry BADSPR lies outside the file ***\n");
            const Snapshot after = TakeSnapshot(dir.Path());
            EXPECT_EQ(Names(after), Names(before));
            EXPECT_TRUE(after == before) << "a file changed";
        }
    }
}

TEST_F(HostileCommands, AnAddStoppedByAFailedWriteLeavesNoOutput) {
    // Enough data that the output cannot be written whole under the limit.
    TestWad big = GoodPwad();
    big.entries.push_back(Filled("BIGLUMP", 60000, 0x44));
    WriteFileBytes(dir.Path() / "BIG.WAD", BuildWadBytes(big));
    const Snapshot before = TakeSnapshot(dir.Path());
    ChildRequest request;
    request.argv = {LUMPMIX_BINARY, "-add", "BIG.WAD", "OUT.WAD"};
    request.workDir = dir.Path().string();
    request.env = {{"DOOMWADDIR", dir.Path().string()}};
    request.fileSizeLimit = 20000;
    const ChildResult stopped = RunChild(request);
    EXPECT_EQ(stopped.exitCode, 251) << stopped.err;
    EXPECT_EQ(Names(TakeSnapshot(dir.Path())), Names(before));
}

TEST_F(HostileCommands, AJoinOfTwoTextureSetsNeedsTheMainWadsTextures) {
    TestWad main = MainWad();
    main.entries.erase(main.entries.begin() + 2); // TEXTURE1
    WriteFileBytes(dir.Path() / "DOOM.WAD", BuildWadBytes(main));
    WriteFileBytes(dir.Path() / "OTHER.WAD", BuildWadBytes(GoodPwad()));
    const Snapshot before = TakeSnapshot(dir.Path());
    const ChildResult ended = Lumpmix({"-join", "GOOD.WAD", "OTHER.WAD"});
    EXPECT_EQ(ended.exitCode, 251);
    EXPECT_EQ(ended.err, "\nError: *** Can't find TEXTURE1 in main WAD ***\n");
    EXPECT_TRUE(TakeSnapshot(dir.Path()) == before);
}

TEST_F(HostileCommands, AResultThatWouldReach2GiBIsRefusedBeforeAnythingIsWritten) {
    // Four thousand sprites that all share one lump of 540000 bytes: copied
    // one by one they would make more than 2 GiB.
    TestWad sprites;
    sprites.identification = "IWAD";
    sprites.entries = {WithData("PNAMES", PnamesData({"WALL1"})), Filled("SHARED", 540000),
                       Marker("S_START")};
    for (int i = 0; i < 4000; ++i) {
        TestEntry sprite = Marker("S" + std::to_string(i) + "A0");
        sprite.start = 12 + static_cast<std::int32_t>(sprites.entries[0].data.size());
        sprite.size = 540000;
        sprites.entries.push_back(sprite);
    }
    sprites.entries.push_back(Marker("S_END"));
    WriteFileBytes(dir.Path() / "DOOM.WAD", BuildWadBytes(sprites));
    const Snapshot before = TakeSnapshot(dir.Path());
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"-append", "GOOD.WAD"},
          std::vector<std::string>{"-add", "GOOD.WAD", "OUT.WAD"}}) {
        SCOPED_TRACE(command[0]);
        ChildRequest request;
        request.argv = {LUMPMIX_BINARY};
        request.argv.insert(request.argv.end(), command.begin(), command.end());
        request.workDir = dir.Path().string();
        request.env = {{"DOOMWADDIR", dir.Path().string()}};
        request.fileSizeLimit = 16 << 20; // should the check fail, far less is written
        const ChildResult ended = RunChild(request);
        EXPECT_EQ(ended.exitCode, 251) << ended.err;
        EXPECT_EQ(ended.err, "Warning: ** entry POSSA1 might be ignored by DOOM. **\n"
                             "\nError: *** Too big WADs ***\n");
        EXPECT_TRUE(TakeSnapshot(dir.Path()) == before);
    }
}

} // namespace
