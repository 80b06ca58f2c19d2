/*
 * Judges freedoom1.wad from FREEDOOM_DIR with each engine. Unchanged, the WAD must play the
 * 105-tic demo on map 1 of episode 1 to its end. Given a PWAD that does not exist, the judge must
 * report that file as not added.
 */
#include "engine_judge.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace {

const std::string Freedoom1 = std::string(FREEDOOM_DIR) + "/freedoom1.wad";

} // namespace

TEST(EngineJudge, PlaysTheDemoThroughOnTheUnchangedIwad) {
    for (const Engine engine : Engines) {
        const TempDir dir;
        EngineVerdict verdict = EngineJudge(dir.Path().string(), Freedoom1, {}, 1, 1, 105, engine);
        EXPECT_TRUE(verdict.playedThrough) << EnginePath(engine) << ": " << verdict.failure << "\n"
                                           << verdict.output;
        EXPECT_EQ(verdict.gametics, 105) << EnginePath(engine);
    }
}

TEST(EngineJudge, FailsWhenAPwadCannotBeAdded) {
    const TempDir dir;
    // Nothing is ever written to missing.wad, so the default engine cannot open it.
    EngineVerdict verdict =
        EngineJudge(dir.Path().string(), Freedoom1, {dir / "missing.wad"}, 1, 1);
    EXPECT_FALSE(verdict.playedThrough);
    // The failure reads "did not add" rather than a tic count, because EngineJudge checks the
    // added files before the gametics.
    EXPECT_NE(verdict.failure.find("did not add"), std::string::npos) << verdict.failure;
}
