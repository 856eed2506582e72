// Moving the ship: by its velocity cut toward zero (y upwards on screen),
// with no friction, and wrapped at most once per axis into 16..616 x
// 16..416. Catches rounding instead of truncation, a flipped y axis, drift
// that slows down, a wrap at the wrong column or row, and a wrap applied
// twice.
#include "game/FrameStep.h"
#include "game/GameState.h"
#include "tests/game/GameFakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct TTruncationCase {
    const char *name;
    float velX, velY;
    std::int32_t dx, dy;  // on screen, y downwards
};

class Truncation : public FrameStep, public ::testing::WithParamInterface<TTruncationCase> {};

TEST_P(Truncation, MovesByTheVelocityCutTowardZero)
{
    const TTruncationCase &c = GetParam();
    PutTarget(kTargetMin, kTargetMin);
    PutShip(300, 200, c.velX, c.velY);

    Step();

    EXPECT_EQ(state.shipX, 300 + c.dx);
    EXPECT_EQ(state.shipY, 200 + c.dy);
}

const TTruncationCase kTruncations[] = {
    // name                                   velX    velY   dx  dy
    {"x_plus_0_9_does_not_move",              0.9f,   0.0f,  0,  0},
    {"x_minus_0_9_does_not_move",             -0.9f,  0.0f,  0,  0},
    {"x_minus_1_5_moves_1_left",              -1.5f,  0.0f,  -1, 0},
    {"x_plus_1_5_moves_1_right",              1.5f,   0.0f,  1,  0},
    {"y_plus_0_9_does_not_move",              0.0f,   0.9f,  0,  0},
    {"y_minus_0_9_does_not_move",             0.0f,   -0.9f, 0,  0},
    {"y_plus_3_9_moves_3_up",                 0.0f,   3.9f,  0,  -3},
    {"y_minus_1_5_moves_1_down",              0.0f,   -1.5f, 0,  1},
};

INSTANTIATE_TEST_SUITE_P(FrameStep, Truncation, ::testing::ValuesIn(kTruncations), TCaseName{});

struct TDriftCase {
    const char *name;
    float velX, velY;
    std::int32_t stepX, stepY;      // on screen per frame
    std::int32_t targetX, targetY;  // off the ship's line
};

class Drift : public FrameStep, public ::testing::WithParamInterface<TDriftCase> {};

TEST_P(Drift, KeepsItsVelocityForEverWithoutThrust)
{
    const TDriftCase &c = GetParam();
    PutTarget(c.targetX, c.targetY);
    PutShip(300, 200, c.velX, c.velY);
    state.turn = tuLeft;  // turning without thrust changes no speed

    for (int frame = 1; frame <= 400; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const std::int32_t x = state.shipX, y = state.shipY;
        Step();
        EXPECT_EQ(Bits(state.velX), Bits(c.velX));
        EXPECT_EQ(Bits(state.velY), Bits(c.velY));
        // One step, give or take one whole period of the field.
        EXPECT_EQ((state.shipX - x - c.stepX) % kFieldWidth, 0);
        EXPECT_EQ((state.shipY - y - c.stepY) % kFieldHeight, 0);
        ASSERT_TRUE(state.shipX >= kShipMinX && state.shipX <= kShipMaxX) << state.shipX;
        ASSERT_TRUE(state.shipY >= kShipMinY && state.shipY <= kShipMaxY) << state.shipY;
    }
    EXPECT_TRUE(random.asked.empty());
    EXPECT_TRUE(display.events.empty());
}

const TDriftCase kDrifts[] = {
    // name                       velX     velY    step     target
    {"right_at_7_5",              7.5f,    0.0f,   7, 0,    300, 100},
    {"left_at_13_25",             -13.25f, 0.0f,   -13, 0,  300, 300},
    {"down_at_5_75",              0.0f,    -5.75f, 0, 5,    400, 200},
    {"up_at_33",                  0.0f,    33.0f,  0, -33,  200, 200},
};

INSTANTIATE_TEST_SUITE_P(FrameStep, Drift, ::testing::ValuesIn(kDrifts), TCaseName{});

struct TWrapCase {
    const char *name;
    std::int32_t startX, startY;
    float velX, velY;
    std::int32_t movedX, movedY;  // where the move lands, before the wrap
    std::int32_t endX, endY;
};

class Wrap : public FrameStep, public ::testing::WithParamInterface<TWrapCase> {};

TEST_P(Wrap, CorrectsEachAxisAtMostOnce)
{
    const TWrapCase &c = GetParam();
    ASSERT_EQ(c.startX + static_cast<std::int32_t>(c.velX), c.movedX) << "case set-up";
    ASSERT_EQ(c.startY - static_cast<std::int32_t>(c.velY), c.movedY) << "case set-up";
    PutTarget(587, 36);
    PutShip(c.startX, c.startY, c.velX, c.velY);

    Step();

    EXPECT_EQ(state.shipX, c.endX);
    EXPECT_EQ(state.shipY, c.endY);
}

const TWrapCase kWraps[] = {
    // name                         start      velocity       moved to     ends at
    {"x_616_stays",                 600, 200,  16.0f, 0.0f,   616, 200,    616, 200},
    {"x_617_becomes_17",            600, 200,  17.0f, 0.0f,   617, 200,    17, 200},
    {"x_680_becomes_80",            616, 200,  64.0f, 0.0f,   680, 200,    80, 200},
    {"x_16_stays",                  30, 200,   -14.0f, 0.0f,  16, 200,     16, 200},
    {"x_15_becomes_615",            30, 200,   -15.0f, 0.0f,  15, 200,     615, 200},
    {"x_minus_48_becomes_552",      16, 200,   -64.0f, 0.0f,  -48, 200,    552, 200},
    {"y_416_stays",                 300, 400,  0.0f, -16.0f,  300, 416,    300, 416},
    {"y_417_becomes_17",            300, 400,  0.0f, -17.0f,  300, 417,    300, 17},
    {"y_480_becomes_80",            300, 416,  0.0f, -64.0f,  300, 480,    300, 80},
    {"y_16_stays",                  300, 30,   0.0f, 14.0f,   300, 16,     300, 16},
    {"y_15_becomes_415",            300, 30,   0.0f, 15.0f,   300, 15,     300, 415},
    {"y_minus_48_becomes_352",      300, 16,   0.0f, 64.0f,   300, -48,    300, 352},
    {"both_axes_wrap_at_once",      616, 16,   64.0f, 64.0f,  680, -48,    80, 352},
};

INSTANTIATE_TEST_SUITE_P(FrameStep, Wrap, ::testing::ValuesIn(kWraps), TCaseName{});

}  // namespace
