// InitGame once per run, ResetGame at the start of every game. Catches a
// best score that survives into a new run or is lost between games, a second
// seeding of the random source, start values left over from the last game,
// and an old target that keeps the next game from placing its own.
#include "game/FrameStep.h"
#include "game/GameState.h"
#include "tests/game/GameFakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(InitGame, ZeroesTheBestScoreAndSeedsTheSourceOnceWithoutDrawing)
{
    TGameState state{};
    state.hiScore = 7;  // whatever was there, the best score starts at 0
    TScriptedRandom random;

    InitGame(state, random);

    EXPECT_EQ(state.hiScore, 0);
    EXPECT_EQ(random.seeds.size(), 1u);
    EXPECT_TRUE(random.asked.empty());
    EXPECT_EQ(Bits(state.sinTable[6]), Bits(4.0f)) << "the table is filled";
}

// The state as a game that ended at full speed, turning, with thrust held
// and a target on the field leaves it.
class ResetGameAfterAGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGame(state, random);
        LeaveGameOver(state);
    }

    TGameState state{};
    TScriptedRandom random;
    TRecordingDisplay display;
};

TEST_F(ResetGameAfterAGame, GivesTheStartValuesFromADirtyState)
{
    ResetGame(state);

    ExpectStartValues(state);
}

TEST_F(ResetGameAfterAGame, KeepsTheBestScoreAndTheTable)
{
    const TSinTable before = state.sinTable;

    ResetGame(state);

    EXPECT_EQ(state.hiScore, 12);
    for (int i = 0; i < kSinTableSize; ++i)
        EXPECT_EQ(Bits(state.sinTable[i]), Bits(before[i])) << "entry " << i;
}

TEST_F(ResetGameAfterAGame, ClearsTheOldTargetSoTheNextFramePlacesANewOne)
{
    ResetGame(state);
    random.Queue({500, 100});

    const TFrameResult shown = StepFrame(state, random, display);

    EXPECT_EQ(random.asked, (std::vector<std::int32_t>{552, 352}));
    EXPECT_EQ(shown, (TFrameResult{536, 136}));
    EXPECT_EQ(state.targetX, 536);
    EXPECT_EQ(state.targetY, 136);
}

}  // namespace
