// InitGame once per run, ResetGame at the start of every game.
#include "FrameStep.h"
#include "GameFakes.h"
#include "GameState.h"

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
        state.turn = tuRight;
        state.thrustOff = false;
        state.shipX = 616;
        state.shipY = 16;
        state.targetX = 123;
        state.targetY = 45;
        state.score = 9;
        state.hiScore = 12;
        state.timeLeft = 0;
        state.heading = 17;
        state.velX = -64.0f;
        state.velY = 64.0f;
    }

    TGameState state{};
    TScriptedRandom random;
    TRecordingDisplay display;
};

TEST_F(ResetGameTest, GivesTheStartValuesFromADirtyState)
{
    ResetGame(state);

    EXPECT_EQ(state.targetX, 0);
    EXPECT_EQ(state.targetY, 0);
    EXPECT_EQ(state.shipX, 300);
    EXPECT_EQ(state.shipY, 380);
    EXPECT_EQ(Bits(state.velX), Bits(0.0f));  // +0.0, not -0.0
    EXPECT_EQ(Bits(state.velY), Bits(0.0f));
    EXPECT_EQ(state.heading, 6);
    EXPECT_EQ(state.turn, tuNone);
    EXPECT_TRUE(state.thrustOff);
    EXPECT_EQ(state.score, 0);
    EXPECT_EQ(state.timeLeft, 30);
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
