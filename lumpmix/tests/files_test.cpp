/*
 * Checks the new-file functions: NewFileOpen writes under a temporary name in the target's
 * directory, NewFileCommit gives the file its final name only if no file has that name yet, and
 * NewFileAbandon removes it. A FatalError in a child process must also leave no unfinished file
 * behind. Directory listings are compared as sorted name lists.
 */
#include "base/files.h"
#include "base/messages.h"
#include "testing/temp_dir.h"
#include "tests/run_program.h"
#include "tests/wad_builder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Sorting makes the comparisons independent of the order in which the directory lists its entries.
std::vector<std::string> FilesIn(const fs::path& where) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(where)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class NewFileTest : public ::testing::Test {
  protected:
    TempDir dir;
};

TEST_F(NewFileTest, ANewFileGetsItsNameOnlyWhenComplete) {
    const std::string path = (dir.Path() / "OUT.WAD").string();
    std::FILE* file = NewFileOpen(path.c_str());
    ASSERT_NE(file, nullptr);
    std::fputs("data", file);
    // Before the commit, the final name is absent even though one file already exists.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(FilesIn(dir.Path()).size(), 1u); // under its temporary name
    EXPECT_EQ(NewFileCommit(file), NewFileResult::Done);
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"OUT.WAD"});
    EXPECT_EQ(ReadFileBytes(path), Bytes({'d', 'a', 't', 'a'}));
    // Made like any new file: read and write for all, less the umask.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST_F(NewFileTest, ANewFileNeverReplacesOneThatAppearedMeanwhile) {
    const std::string path = (dir.Path() / "OUT.WAD").string();
    std::FILE* file = NewFileOpen(path.c_str());
    ASSERT_NE(file, nullptr);
    std::fputs("new", file);
    // A file made at the target path after the open must win: the commit reports Exists, keeps its
    // bytes and leaves no temporary file.
    WriteFileBytes(path, Bytes{1, 2});
    EXPECT_EQ(NewFileCommit(file), NewFileResult::Exists);
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"OUT.WAD"});
    EXPECT_EQ(ReadFileBytes(path), Bytes({1, 2}));

    file = NewFileOpen((dir.Path() / "GONE.WAD").c_str());
    NewFileAbandon(file);
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"OUT.WAD"});
}

TEST_F(NewFileTest, AFatalEndRemovesTheUnfinishedFile) {
    // Running in a child keeps the exit caused by FatalError from ending the test process itself.
    const ChildResult ended = RunInChild([&] {
        std::FILE* file = NewFileOpen((dir.Path() / "OUT.WAD").c_str());
        std::fputs("half", file);
        FatalError("Stopped");
    });
    EXPECT_EQ(ended.exitCode, 251);
    EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

TEST_F(NewFileTest, ANameAsLongAsTheFileSystemAllowsIsUsedWhole) {
    // The final name is 255 characters long, and the commit must still give it in full.
    const std::string name = std::string(251, 'N') + ".WAD";
    std::FILE* file = NewFileOpen((dir.Path() / name).c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(NewFileCommit(file), NewFileResult::Done);
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{name});
}

TEST_F(NewFileTest, ANewFileThatCannotBeCreatedIsReported) {
    // A missing parent directory makes the open return nullptr.
    EXPECT_EQ(NewFileOpen((dir.Path() / "missing" / "OUT.WAD").c_str()), nullptr);
}

} // namespace
