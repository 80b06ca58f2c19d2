#include "engine_judge.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

std::string MakeScratch() {
    std::string pattern = (fs::temp_directory_path() / "engine-XXXXXX").string();
    return mkdtemp(pattern.data());
}

const std::string Freedoom1 = std::string(FREEDOOM_DIR) + "/freedoom1.wad";

} // namespace

TEST(EngineJudge, PlaysTheDemoThroughOnTheUnchangedIwad) {
    std::string dir = MakeScratch();
    EngineVerdict verdict = EngineJudge(dir, Freedoom1, {}, 1, 1);
    EXPECT_TRUE(verdict.playedThrough) << verdict.failure << "\n" << verdict.output;
    EXPECT_EQ(verdict.gametics, 105);
    fs::remove_all(dir);
}

TEST(EngineJudge, FailsWhenAPwadCannotBeAdded) {
    std::string dir = MakeScratch();
    EngineVerdict verdict = EngineJudge(dir, Freedoom1, {dir + "/missing.wad"}, 1, 1);
    EXPECT_FALSE(verdict.playedThrough);
    EXPECT_NE(verdict.failure.find("did not add"), std::string::npos) << verdict.failure;
    fs::remove_all(dir);
}
