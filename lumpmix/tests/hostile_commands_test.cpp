// Hostile and damaged WADs given to the combining commands: each is refused
// as bad input (exit 251) before any file is touched, and no new file is left.
#include "testing/child_process.h"
#include "testing/temp_dir.h"
#include "tests/run_program.h"
#include "tests/wad_builder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

namespace fs = std::filesystem;

namespace {

// Every file of a directory with its bytes.
using Snapshot = std::map<std::string, Bytes>;

// Keys each file of the directory, not its subdirectories, by name with its whole content. Two
// snapshots compare equal only if no file was created, removed or changed.
Snapshot TakeSnapshot(const fs::path& where) {
    Snapshot files;
    for (const auto& entry : fs::directory_iterator(where)) {
        files[entry.path().filename().string()] = ReadFileBytes(entry.path());
    }
    return files;
}

// The names come in the map's sorted order, so the comparison does not depend on directory
// iteration order.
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

// An unset start or size leaves the builder's own value for BADSPR. The field "what" only labels
// the trace.
struct Hostile {
    const char* what;
    std::optional<std::int32_t> start;
    std::optional<std::int32_t> size;
};

// A PWAD whose sprite BADSPR has the given directory values.
TestWad HostilePwad(const Hostile& hostile) {
    // BADSPR goes in right after S_START, so it is read as a sprite between the markers.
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

// Every bad entry is tried with every command. The message must name BAD.WAD and BADSPR. The
// directory's file names and bytes must be the same after the run as before it. The last case has
// a start and size whose sum passes the largest 32-bit int.
TEST_F(HostileCommands, EntriesOutsideTheirFileAreRefusedBeforeAnythingIsWritten) {
    const std::int32_t pastEnd = 100000;
    const Hostile hostiles[] = {
        {"negative start", -100, {}},
        {"start past the end", pastEnd, {}},
        {"data past the end", {}, pastEnd},
        {"negative size", {}, -16},
        {"start and size overflowing", 0x7FFFFFF0, 0x7FFFFFF0},
    };
    // -join takes the bad WAD both first and second.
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
    // RunChild gets no defaults, so the main WAD's directory is given through DOOMWADDIR by hand.
    request.env = {{"DOOMWADDIR", dir.Path().string()}};
    request.fileSizeLimit = 20000;
    const ChildResult stopped = RunChild(request);
    EXPECT_EQ(stopped.exitCode, 251) << stopped.err;
    EXPECT_EQ(Names(TakeSnapshot(dir.Path())), Names(before));
}

TEST_F(HostileCommands, AJoinOfTwoTextureSetsNeedsTheMainWadsTextures) {
    TestWad main = MainWad();
    // Both PWADs have a TEXTURE1, so joining them must fail without the main WAD's TEXTURE1.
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
    // 4000 directory entries point at the one shared lump. Copied one by one, they would make 4000
    // × 540000 = 2,160,000,000 bytes, above 2^31 = 2,147,483,648.
    for (int i = 0; i < 4000; ++i) {
        TestEntry sprite = Marker("S" + std::to_string(i) + "A0");
        // The 12-byte header comes first, then PNAMES' data, then SHARED, since data is laid out
        // in entry order. Marker gives an entry without data of its own; its names run from S0A0
        // to S3999A0.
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
        // The warning about POSSA1 precedes the error, so it is printed before the size is
        // refused.
        EXPECT_EQ(ended.err, "Warning: ** entry POSSA1 might be ignored by DOOM. **\n"
                             "\nError: *** Too big WADs ***\n");
        EXPECT_TRUE(TakeSnapshot(dir.Path()) == before);
    }
}

TEST_F(HostileCommands, AWadNamedAsTheOneItIsMergedWithIsRefusedBeforeAnythingChanges) {
    WriteFileBytes(dir.Path() / "OTHER.WAD", BuildWadBytes(GoodPwad()));
    // LINK.WAD (a symlink) and HARD.WAD (a hard link) name DOOM.WAD by other paths, and
    // GOODLINK.WAD names GOOD.WAD. Each must be refused as the same file.
    fs::create_symlink("DOOM.WAD", dir.Path() / "LINK.WAD");
    fs::create_hard_link(dir.Path() / "DOOM.WAD", dir.Path() / "HARD.WAD");
    fs::create_symlink("GOOD.WAD", dir.Path() / "GOODLINK.WAD");
    // The main WAD found in the current directory is quoted with a "./" prefix.
    const std::string main = "./DOOM.WAD";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-merge", "DOOM.WAD"}, "DOOM.WAD is the main WAD " + main + " itself"},
        {{"-merge", main}, main + " is the main WAD " + main + " itself"},
        {{"-merge", "LINK.WAD"}, "LINK.WAD is the main WAD " + main + " itself"},
        {{"-merge", "HARD.WAD"}, "HARD.WAD is the main WAD " + main + " itself"},
        {{"-append", "DOOM.WAD"}, "DOOM.WAD is the main WAD " + main + " itself"},
        {{"-append", "LINK.WAD"}, "LINK.WAD is the main WAD " + main + " itself"},
        {{"-join", "GOOD.WAD", "GOOD.WAD"}, "GOOD.WAD and GOOD.WAD are the same WAD"},
        {{"-join", "GOOD.WAD", "GOODLINK.WAD"}, "GOOD.WAD and GOODLINK.WAD are the same WAD"},
    };
    const Snapshot before = TakeSnapshot(dir.Path());
    for (const auto& [command, message] : cases) {
        SCOPED_TRACE(command[0] + " " + command[1]);
        const ChildResult ended = Lumpmix(command);
        EXPECT_EQ(ended.exitCode, 251) << ended.err;
        EXPECT_EQ(ended.err, "\nError: *** " + message + " ***\n");
        EXPECT_TRUE(TakeSnapshot(dir.Path()) == before) << "a file changed";
    }
}

TEST_F(HostileCommands, AWadWithoutWritePermissionIsNeverChanged) {
    WriteFileBytes(dir.Path() / "OTHER.WAD", BuildWadBytes(GoodPwad()));
    // A WAD that -restor would write OTHER.WAD back out of.
    WriteFileBytes(dir.Path() / "JOINED.WAD", BuildWadBytes(GoodPwad()));
    // The join stores a copy of OTHER.WAD inside JOINED.WAD. Removing OTHER.WAD then leaves
    // -restor a file to write back.
    ASSERT_EQ(Lumpmix({"-join", "JOINED.WAD", "OTHER.WAD"}).exitCode, 0);
    fs::remove(dir.Path() / "OTHER.WAD");
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-merge", "GOOD.WAD"}, "./DOOM.WAD"},
        {{"-append", "GOOD.WAD"}, "GOOD.WAD"},
        {{"-join", "GOOD.WAD", "JOINED.WAD"}, "GOOD.WAD"},
        {{"-restor", "JOINED.WAD"}, "JOINED.WAD"},
    };
    // Read-only for everyone: refused even when the system would let the
    // user write it (the superuser).
    for (const fs::perms mode : {fs::perms(0444), fs::perms(0400)}) {
        for (const auto& [command, target] : cases) {
            SCOPED_TRACE(command[0] + " " + command[1]);
            // Only the target is made read-only, before the snapshot is taken. It gets 0644 back
            // right after the run, so the next case starts writable.
            fs::permissions(dir.Path() / target, mode);
            const Snapshot before = TakeSnapshot(dir.Path());
            const ChildResult ended = Lumpmix(command);
            fs::permissions(dir.Path() / target, fs::perms(0644));
            EXPECT_EQ(ended.exitCode, 251) << ended.err;
            EXPECT_EQ(ended.err,
                      "\nError: *** Can't append to file " + target + ": Permission denied ***\n");
            // No file changed, and the stored WAD was not written out.
            EXPECT_TRUE(TakeSnapshot(dir.Path()) == before) << "a file changed";
        }
    }
}

// Writes the WAD with its directory moved out to `dirOffset`, the bytes in
// between a hole that takes no space on the disk.
void WriteFarOut(const fs::path& path, const TestWad& wad, std::int32_t dirOffset) {
    Bytes bytes = BuildWadBytes(wad);
    const auto oldOffset = static_cast<std::size_t>(GetInt32(bytes, 8));
    const Bytes directory(bytes.begin() + static_cast<std::ptrdiff_t>(oldOffset), bytes.end());
    bytes.resize(oldOffset);
    PutInt32(bytes, 8, dirOffset);
    WriteFileBytes(path, bytes);
    fs::resize_file(path, static_cast<std::uintmax_t>(dirOffset));
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(directory.data()),
              static_cast<std::streamsize>(directory.size()));
}

// The length, the header and the last `tail` bytes of a file.
struct Outline {
    std::uintmax_t length = 0;
    Bytes header;
    Bytes tail;
    bool operator==(const Outline&) const = default;
};

// The tail must not be longer than the file, or length minus tail would wrap. A tail of 0 gives
// just the length and the header.
Outline OutlineOf(const fs::path& path, std::size_t tail) {
    Outline outline;
    outline.length = fs::file_size(path);
    std::ifstream in(path, std::ios::binary);
    outline.header.resize(12);
    in.read(reinterpret_cast<char*>(outline.header.data()), 12);
    outline.tail.resize(tail);
    in.seekg(static_cast<std::streamoff>(outline.length - tail));
    in.read(reinterpret_cast<char*>(outline.tail.data()), static_cast<std::streamsize>(tail));
    return outline;
}

TEST_F(HostileCommands, AChangeThatPutsTheDirectoryPast256MiBIsReadAndUndone) {
    // The directory (of a dozen entries) just below 256 MiB: every change
    // puts its new one above.
    const std::int32_t farOut = 0x10000000 - 256;
    WriteFileBytes(dir.Path() / "OTHER.WAD", BuildWadBytes(GoodPwad()));
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-merge", "GOOD.WAD"}, "DOOM.WAD"},
        {{"-append", "GOOD.WAD"}, "GOOD.WAD"},
        {{"-join", "GOOD.WAD", "OTHER.WAD"}, "GOOD.WAD"},
    };
    for (const auto& [command, target] : cases) {
        SCOPED_TRACE(command[0]);
        const fs::path path = dir.Path() / target;
        // DOOM.WAD, the target of -merge, gets the main WAD; the others get the good PWAD.
        WriteFarOut(path, target == "DOOM.WAD" ? MainWad() : GoodPwad(), farOut);
        const Outline before = OutlineOf(path, 4096);
        const ChildResult changed = Lumpmix(command);
        ASSERT_EQ(changed.exitCode, 0) << changed.err;
        // A directory offset above 0x10000000 shows the new directory was written past the old
        // one.
        EXPECT_GT(GetInt32(OutlineOf(path, 0).header, 8), 0x10000000);
        const ChildResult listed = Lumpmix({"-wadir", target});
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        const ChildResult restored = Lumpmix({"-restor", target});
        EXPECT_EQ(restored.exitCode, 0) << restored.err;
        // Restoring must give back the same length, header and last 4096 bytes as the far-out file
        // had.
        EXPECT_TRUE(OutlineOf(path, 4096) == before) << "not restored";
        // -merge changes DOOM.WAD and the others change GOOD.WAD, so the target is removed and
        // both are rebuilt before the next case.
        fs::remove(path);
        WriteFileBytes(dir.Path() / "GOOD.WAD", BuildWadBytes(GoodPwad()));
        WriteFileBytes(dir.Path() / "DOOM.WAD", BuildWadBytes(MainWad()));
    }
}

} // namespace
