// Thrust: four pixels a frame in the direction the ship points, after this
// frame's turn, summed in single precision and each component held within
// -64..64. Catches thrust along the old heading, sine and cosine swapped,
// velocity summed in double precision (a pixel off after a few frames), a
// clamp on the speed instead of on each component, and one that sticks.
#include "game/FrameStep.h"
#include "game/GameState.h"
#include "tests/game/GameFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST_F(FrameStep, TurnAndThrustInOneFrameUseTheNewHeading)
{
    PutTarget(kTargetMin, kTargetMin);
    state.turn = tuLeft;
    state.thrustOff = false;

    Step();

    EXPECT_EQ(state.heading, 7);
    EXPECT_EQ(Bits(state.velX), 0xBF8483EEu);  // -1.035276
    EXPECT_EQ(Bits(state.velY), 0x407746EAu);  // 3.863703
    EXPECT_EQ(state.shipX, 299);
    EXPECT_EQ(state.shipY, 377);
}

TEST_F(FrameStep, ThrustStraightUpGainsFourPerFrameUpToTheLimitAndWraps)
{
    // Far to the side of the ship's column, so it is never taken.
    PutTarget(587, 200);
    state.thrustOff = false;
    const std::vector<std::int32_t> ys = {376, 368, 356, 340, 320, 296, 268,
                                          236, 200, 160, 116, 68,  16,  360,
                                          300, 236, 172, 108, 44,  380, 316};

    for (std::size_t frame = 1; frame <= ys.size(); ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        Step();
        const float expectedVelY = frame <= 16 ? 4.0f * static_cast<float>(frame) : 64.0f;
        EXPECT_EQ(state.velY, expectedVelY);
        EXPECT_LT(std::fabs(state.velX), 1e-10f);
        EXPECT_EQ(state.shipX, 300);
        EXPECT_EQ(state.shipY, ys[frame - 1]);
        EXPECT_EQ(state.heading, 6);
    }
    EXPECT_TRUE(random.asked.empty());
    EXPECT_TRUE(display.events.empty());
}

TEST_F(FrameStep, ThrustAtHeading1AddsCosineToXAndSineToY)
{
    PutTarget(kTargetMin, kTargetMin);
    state.heading = 1;
    state.thrustOff = false;

    Step();
    EXPECT_EQ(Bits(state.velX), 0x407746EAu);  // 3.863703
    EXPECT_EQ(Bits(state.velY), 0x3F8483EEu);  // 1.035276
    EXPECT_EQ(state.shipX, 303);
    EXPECT_EQ(state.shipY, 379);

    Step();
    EXPECT_FLOAT_EQ(state.velX, 7.727407f);
    EXPECT_FLOAT_EQ(state.velY, 2.070552f);
    EXPECT_EQ(state.shipX, 310);
    EXPECT_EQ(state.shipY, 377);
}

// Frame by frame with thrust held. Summing in double precision would end on
// -2.0 exactly and put the ship one pixel further left.
TEST_F(FrameStep, VelocityAccumulatesInSinglePrecision)
{
    struct TRow {
        TTurn turn;
        std::int32_t heading;
        double velX;  // to 8 significant digits
        std::int32_t x, y;
    };
    const std::vector<TRow> rows = {
        {tuLeft, 7, -1.0352762, 299, 377},  {tuNone, 7, -2.0705523, 297, 370},
        {tuLeft, 8, -4.0705523, 293, 359},  {tuRight, 7, -5.1058283, 288, 344},
        {tuRight, 6, -5.1058283, 283, 325}, {tuRight, 5, -4.0705519, 279, 303},
        {tuNone, 5, -3.0352757, 276, 277},  {tuNone, 5, -1.9999995, 275, 247},
    };
    PutTarget(587, 387);
    state.thrustOff = false;

    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        state.turn = rows[i].turn;
        Step();
        EXPECT_EQ(state.heading, rows[i].heading);
        EXPECT_NEAR(state.velX, rows[i].velX, 5.1e-8);
        EXPECT_EQ(state.shipX, rows[i].x);
        EXPECT_EQ(state.shipY, rows[i].y);
    }
    EXPECT_EQ(Bits(state.velX), 0xBFFFFFFCu);
}

struct TClampCase {
    const char *name;
    std::int32_t heading;
    float velX, velY;
    float expectedX, expectedY;
};

class Clamp : public FrameStep, public ::testing::WithParamInterface<TClampCase> {};

TEST_P(Clamp, HoldsEachComponentWithin64)
{
    const TClampCase &c = GetParam();
    PutTarget(kTargetMin, kTargetMin);
    PutShip(300, 200, c.velX, c.velY);
    state.heading = c.heading;
    state.thrustOff = false;

    Step();

    // Entries 12 and 24 are not quite 0; what they add is far below 1e-6.
    EXPECT_NEAR(state.velX, c.expectedX, 1e-6);
    EXPECT_NEAR(state.velY, c.expectedY, 1e-6);
    EXPECT_TRUE(state.velX >= -64.0f && state.velX <= 64.0f) << state.velX;
    EXPECT_TRUE(state.velY >= -64.0f && state.velY <= 64.0f) << state.velY;
}

const TClampCase kClamps[] = {
    // name                                        heading velX    velY    expected
    {"right_from_62_stops_at_64",                  0,      62.0f,  0.0f,   64.0f,  0.0f},
    {"right_from_60_lands_on_64",                  0,      60.0f,  0.0f,   64.0f,  0.0f},
    {"just_over_the_limit_is_cut_to_64",           5,      63.0f,  0.0f,   64.0f,  3.863703f},
    {"just_under_minus_64_is_cut_to_minus_64",     17,     -63.0f, 0.0f,   -64.0f, -3.863703f},
    {"left_from_minus_62_stops_at_minus_64",       12,     -62.0f, 0.0f,   -64.0f, 0.0f},
    {"up_from_62_stops_at_64",                     6,      0.0f,   62.0f,  0.0f,   64.0f},
    {"down_from_minus_61_stops_at_minus_64",       18,     0.0f,   -61.0f, 0.0f,   -64.0f},
    {"each_component_is_held_by_itself",           1,      64.0f,  0.0f,   64.0f,  1.035276f},
    {"both_components_are_held_at_once",           3,      63.0f,  63.0f,  64.0f,  64.0f},
    {"thrust_back_from_the_limit_slows_down",      12,     64.0f,  0.0f,   60.0f,  0.0f},
};

INSTANTIATE_TEST_SUITE_P(FrameStep, Clamp, ::testing::ValuesIn(kClamps), TCaseName{});

}  // namespace
