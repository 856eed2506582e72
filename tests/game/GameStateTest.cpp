// InitGame once per run, ResetGame at the start of every game.
#include "game/FrameStep.h"
#include "game/GameState.h"
#include "tests/game/GameFakes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace {

std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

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
class ResetGameTest : public ::testing::Test {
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

TEST_F(ResetGameTest, GivesTheStartValuesFromADirtyState)
{
    ResetGame(state);

    ExpectStartValues(state);
}

TEST_F(ResetGameTest, KeepsTheBestScoreAndTheTable)
{
    const TSinTable before = state.sinTable;

    ResetGame(state);

    EXPECT_EQ(state.hiScore, 12);
    for (int i = 0; i < kSinTableSize; ++i)
        EXPECT_EQ(Bits(state.sinTable[i]), Bits(before[i])) << "entry " << i;
}

TEST_F(ResetGameTest, ClearsTheOldTargetSoTheNextFramePlacesANewOne)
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
