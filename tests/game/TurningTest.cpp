// Turning: one 15-degree step a frame while an arrow is held, Left raising
// the heading, wrapping between 23 and 0. Catches a heading that leaves
// 0..23, the two arrows swapped, and a turn that changes the speed.
#include "game/FrameStep.h"
#include "game/GameState.h"
#include "tests/game/GameFakes.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct TTurnCase {
    const char *name;
    TTurn turn;
    std::int32_t before, after;
};

class Turning : public FrameStep, public ::testing::WithParamInterface<TTurnCase> {};

TEST_P(Turning, MovesTheHeadingOneStepAndWrapsAroundTheCircle)
{
    const TTurnCase &c = GetParam();
    PutTarget(kTargetMin, kTargetMin);
    state.turn = c.turn;
    state.heading = c.before;

    Step();

    EXPECT_EQ(state.heading, c.after);
    EXPECT_EQ(Bits(state.velX), Bits(0.0f)) << "no thrust, no change of speed";
    EXPECT_EQ(Bits(state.velY), Bits(0.0f));
}

const TTurnCase kTurns[] = {
    // name                            turn     before after
    {"left_raises_5_to_6",             tuLeft,  5,     6},
    {"left_wraps_23_to_0",             tuLeft,  23,    0},
    {"left_takes_22_to_23",            tuLeft,  22,    23},
    {"right_lowers_5_to_4",            tuRight, 5,     4},
    {"right_wraps_0_to_23",            tuRight, 0,     23},
    {"right_takes_1_to_0",             tuRight, 1,     0},
    {"no_turn_keeps_0",                tuNone,  0,     0},
    {"no_turn_keeps_23",               tuNone,  23,    23},
    {"no_turn_keeps_6",                tuNone,  6,     6},
};

INSTANTIATE_TEST_SUITE_P(FrameStep, Turning, ::testing::ValuesIn(kTurns), TCaseName{});

}  // namespace
