// One frame: target placement, turning, thrust with its clamp, movement by
// truncated velocity, wrap at most once per axis, pickup and the score caption.
#include "game/FrameStep.h"
#include "game/GameState.h"
#include "tests/game/GameFakes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Compares floats by representation, with no tolerance: a result one rounding step off fails, and
// so does -0.0 where 0.0 is expected, which == would let pass.
std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// The limits StepFrame hands to the random source for one target, x before y. The numbers drawn
// run from 0 to 551 and 0 to 351, and 36 is added to each.
const std::vector<std::int32_t> kOnePlacement = {552, 352};
const std::vector<std::int32_t> kNoDraws = {};

// Names each case after its `name` field, whatever the case struct. The names must be unique
// within a suite and fit for a test name, so letters, digits and underscores only.
struct TCaseName {
    template <class P>
    std::string operator()(const ::testing::TestParamInfo<P> &info) const
    {
        return info.param.name;
    }
};

// A fresh game: InitGame, then ResetGame; the ship at rest at (300, 380).
class FrameStepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGame(state, random);
        ResetGame(state);
    }

    // The result is the target position the frame draws; what happened to the ship, the score and
    // the next target has to be read from `state`.
    TFrameResult Step() { return StepFrame(state, random, display); }

    // Sets a target by hand so that the next Step() draws no random numbers. (0, 0) is not a place
    // but the mark for "no target": a pickup leaves it behind, and the frame after that places a
    // new one.
    void PutTarget(std::int32_t x, std::int32_t y)
    {
        state.targetX = x;
        state.targetY = y;
    }

    TGameState state{};
    TScriptedRandom random;
    TRecordingDisplay display;
};

// --- Target placement -------------------------------------------------------

TEST_F(FrameStepTest, FirstFrameAfterResetPlacesATargetDrawingXFirst)
{
    // 516 + 36 = 552 and 316 + 36 = 352. That these equal the two limits in kOnePlacement is a
    // coincidence of the numbers picked.
    random.Queue({516, 316});

    const TFrameResult shown = Step();

    EXPECT_EQ(random.asked, kOnePlacement);
    EXPECT_EQ(state.targetX, 552);
    EXPECT_EQ(state.targetY, 352);
    EXPECT_EQ(shown, (TFrameResult{552, 352}));
    EXPECT_EQ(state.shipX, 300);
    EXPECT_EQ(state.shipY, 380);
    EXPECT_EQ(state.heading, 6);
    EXPECT_TRUE(display.events.empty());
}

TEST_F(FrameStepTest, AFrameWithATargetDrawsNoNumber)
{
    PutTarget(100, 50);

    const TFrameResult shown = Step();

    EXPECT_EQ(random.asked, kNoDraws);
    EXPECT_EQ(shown, (TFrameResult{100, 50}));
    EXPECT_EQ(state.targetX, 100);
    EXPECT_EQ(state.targetY, 50);
}

// The two numbers the random source hands out, and the target they must lead to.
struct TPlacementCase {
    const char *name;
    std::int32_t numberX, numberY;
    std::int32_t targetX, targetY;
};

class TargetPlacement : public FrameStepTest,
                        public ::testing::WithParamInterface<TPlacementCase> {};

TEST_P(TargetPlacement, LiesWithinTheTargetRange)
{
    const TPlacementCase &c = GetParam();
    random.Queue({c.numberX, c.numberY});

    const TFrameResult shown = Step();

    EXPECT_EQ(state.targetX, c.targetX);
    EXPECT_EQ(state.targetY, c.targetY);
    EXPECT_EQ(shown, (TFrameResult{static_cast<std::uint16_t>(c.targetX),
                                   static_cast<std::uint16_t>(c.targetY)}));
}

// The corners of the range: 0 + 36 = 36 on both axes, 551 + 36 = 587 across and 351 + 36 = 387
// down. The mixed cases would show the two axes being swapped.
INSTANTIATE_TEST_SUITE_P(Bounds, TargetPlacement,
                         ::testing::Values(TPlacementCase{"LowestNumbers", 0, 0, 36, 36},
                                           TPlacementCase{"HighestNumbers", 551, 351, 587, 387},
                                           TPlacementCase{"LowXHighY", 0, 351, 36, 387},
                                           TPlacementCase{"HighXLowY", 551, 0, 587, 36}),
                         TCaseName{});

// --- Pickup -----------------------------------------------------------------

struct TPickupCase {
    const char *name;
    std::int32_t dx, dy;  // target minus ship
    bool taken;
};

class PickupSquare : public FrameStepTest, public ::testing::WithParamInterface<TPickupCase> {};

// The ship is at rest, so the distance set up here is still the distance when the frame tests for
// a pickup.
TEST_P(PickupSquare, TakesATargetAtMost19AwayInBothAxes)
{
    const TPickupCase &c = GetParam();
    state.shipX = 300;
    state.shipY = 200;
    PutTarget(300 + c.dx, 200 + c.dy);

    const TFrameResult shown = Step();

    // Holds for a taken target too: the result keeps the position although the state is already
    // cleared to (0, 0).
    EXPECT_EQ(shown, (TFrameResult{static_cast<std::uint16_t>(300 + c.dx),
                                   static_cast<std::uint16_t>(200 + c.dy)}))
        << "the frame draws the target where it was";
    if (c.taken) {
        EXPECT_EQ(state.score, 1);
        EXPECT_EQ(state.targetX, 0);
        EXPECT_EQ(state.targetY, 0);
        // Comparing the whole list also proves that the pickup causes exactly one display event.
        EXPECT_EQ(display.events, (std::vector{Caption(TStatusItem::N01, "1")}));
    } else {
        EXPECT_EQ(state.score, 0);
        EXPECT_EQ(state.targetX, 300 + c.dx);
        EXPECT_EQ(state.targetY, 200 + c.dy);
        EXPECT_TRUE(display.events.empty());
    }
}

// Both sides of the edge in each direction: 300 - 19 = 281 is taken, 300 - 20 = 280 is not.
// Corner19 is about 27 pixels away in a straight line and still counts, so the reach is a square
// and not a circle. The last two cases match the ship on one axis only, which is not enough.
INSTANTIATE_TEST_SUITE_P(
    Distances, PickupSquare,
    ::testing::Values(TPickupCase{"OnTheShip", 0, 0, true},
                      TPickupCase{"Left19", -19, 0, true}, TPickupCase{"Left20", -20, 0, false},
                      TPickupCase{"Right19", 19, 0, true}, TPickupCase{"Right20", 20, 0, false},
                      TPickupCase{"Above19", 0, -19, true}, TPickupCase{"Above20", 0, -20, false},
                      TPickupCase{"Below19", 0, 19, true}, TPickupCase{"Below20", 0, 20, false},
                      TPickupCase{"Corner19", 19, -19, true},
                      TPickupCase{"CornerXOut", -20, 19, false},
                      TPickupCase{"CornerYOut", 19, 20, false},
                      TPickupCase{"FarInXOnlyInY", 200, 0, false},
                      TPickupCase{"FarInYOnlyInX", 0, -150, false}),
    TCaseName{});

TEST_F(FrameStepTest, ATakenTargetIsDrawnOnceMoreThenReplaced)
{
    state.shipX = 300;
    state.shipY = 200;
    PutTarget(310, 190);

    // The target is 10 away on both axes, so this frame takes it but still draws it, and leaves
    // the choice of a new one to the next frame.
    EXPECT_EQ(Step(), (TFrameResult{310, 190}));
    EXPECT_EQ(state.targetX, 0);
    EXPECT_EQ(state.targetY, 0);
    EXPECT_EQ(random.asked, kNoDraws);

    random.Queue({0, 351});
    EXPECT_EQ(Step(), (TFrameResult{36, 387}));
    // The list covers both frames, so the first one asked for nothing.
    EXPECT_EQ(random.asked, kOnePlacement);
    EXPECT_EQ(state.targetX, 36);
    EXPECT_EQ(state.targetY, 387);
    EXPECT_EQ(state.score, 1);
}

// Placement comes before the pickup test within a frame. With the order reversed, the score would
// rise one frame later.
TEST_F(FrameStepTest, ANewTargetWithinReachIsTakenInTheFrameThatPlacesIt)
{
    random.Queue({264, 325});  // (300, 361): 19 above the resting ship

    EXPECT_EQ(Step(), (TFrameResult{300, 361}));
    EXPECT_EQ(state.score, 1);
    EXPECT_EQ(state.targetX, 0);
    EXPECT_EQ(state.targetY, 0);
    // Take() also empties the record, so the check at the end sees the second frame alone.
    EXPECT_EQ(display.Take(), (std::vector{Caption(TStatusItem::N01, "1")}));

    // (436, 46) is out of reach, so the score stays at 1 while the list of limits grows to two
    // placements.
    random.Queue({400, 10});
    EXPECT_EQ(Step(), (TFrameResult{436, 46}));
    EXPECT_EQ(random.asked, (std::vector<std::int32_t>{552, 352, 552, 352}));
    EXPECT_EQ(state.score, 1);
    EXPECT_TRUE(display.events.empty());
}

TEST_F(FrameStepTest, ANewTargetJustOutOfReachStays)
{
    // One less than in the test before: 324 + 36 = 360, and 380 - 360 = 20 is just too far.
    random.Queue({264, 324});  // (300, 360): 20 above the resting ship

    EXPECT_EQ(Step(), (TFrameResult{300, 360}));
    EXPECT_EQ(state.score, 0);
    EXPECT_EQ(state.targetY, 360);
    EXPECT_TRUE(display.events.empty());
}

struct TScoreTextCase {
    const char *name;
    std::int32_t scoreBefore;
    const char *caption;
};

class ScoreCaption : public FrameStepTest, public ::testing::WithParamInterface<TScoreTextCase> {};

TEST_P(ScoreCaption, IsSetToTheNewScoreWithinTheFrame)
{
    const TScoreTextCase &c = GetParam();
    state.score = c.scoreBefore;
    // Right on the resting ship, so the pickup is certain.
    PutTarget(300, 380);

    Step();

    EXPECT_EQ(state.score, c.scoreBefore + 1);
    EXPECT_EQ(display.events, (std::vector{Caption(TStatusItem::N01, c.caption)}));
}

// The steps to 10 and 100 check that the caption grows by a digit, without padding or a cut.
INSTANTIATE_TEST_SUITE_P(Texts, ScoreCaption,
                         ::testing::Values(TScoreTextCase{"First", 0, "1"},
                                           TScoreTextCase{"NineToTen", 9, "10"},
                                           TScoreTextCase{"NinetyNineToHundred", 99, "100"}),
                         TCaseName{});

// --- Turning ----------------------------------------------------------------

struct TTurnCase {
    const char *name;
    TTurn turn;
    std::int32_t before, after;
};

class Turning : public FrameStepTest, public ::testing::WithParamInterface<TTurnCase> {};

// Headings run from 0 to 23, 15 degrees apart and counter-clockwise: 0 points right, 6 up, 12
// left, 18 down. Turning left therefore raises the number.
TEST_P(Turning, MovesTheHeadingOneStepAndWrapsAroundTheCircle)
{
    const TTurnCase &c = GetParam();
    // A target in the far corner keeps placement and pickup out of the test.
    PutTarget(36, 36);
    state.turn = c.turn;
    state.heading = c.before;

    Step();

    EXPECT_EQ(state.heading, c.after);
    EXPECT_EQ(Bits(state.velX), Bits(0.0f)) << "no thrust, no change of speed";
    EXPECT_EQ(Bits(state.velY), Bits(0.0f));
}

INSTANTIATE_TEST_SUITE_P(Steps, Turning,
                         ::testing::Values(TTurnCase{"LeftRaises", tuLeft, 5, 6},
                                           TTurnCase{"LeftFrom23To0", tuLeft, 23, 0},
                                           TTurnCase{"LeftFrom22To23", tuLeft, 22, 23},
                                           TTurnCase{"RightLowers", tuRight, 5, 4},
                                           TTurnCase{"RightFrom0To23", tuRight, 0, 23},
                                           TTurnCase{"RightFrom1To0", tuRight, 1, 0},
                                           TTurnCase{"NoneAt0", tuNone, 0, 0},
                                           TTurnCase{"NoneAt23", tuNone, 23, 23},
                                           TTurnCase{"NoneAt6", tuNone, 6, 6}),
                         TCaseName{});

// --- Thrust and movement ----------------------------------------------------

TEST_F(FrameStepTest, TurnAndThrustInOneFrameUseTheNewHeading)
{
    PutTarget(36, 36);
    state.turn = tuLeft;
    state.thrustOff = false;

    // The turn comes first, 6 to 7, and the thrust then acts along 105 degrees: 4 * cos is -1.035
    // and 4 * sin is 3.864. Cut to whole pixels the ship moves 1 left and 3 up. Thrust before the
    // turn would still push straight up, leaving x at 300.
    Step();

    EXPECT_EQ(state.heading, 7);
    EXPECT_EQ(Bits(state.velX), 0xBF8483EEu);  // -1.035276
    EXPECT_EQ(Bits(state.velY), 0x407746EAu);  // 3.863703
    EXPECT_EQ(state.shipX, 299);
    EXPECT_EQ(state.shipY, 377);
}

TEST_F(FrameStepTest, ThrustStraightUpGainsFourPerFrameUpToTheLimitAndWraps)
{
    // Far to the side of the ship's column, so it is never taken.
    PutTarget(587, 200);
    state.thrustOff = false;
    // Each step is the velocity after that frame's thrust: 380 - 4 = 376, then 376 - 8 = 368.
    // Frame 13 lands on 16, which is still inside; frame 14 goes on by 56 to -40 and wraps to 360.
    const std::vector<std::int32_t> ys = {376, 368, 356, 340, 320, 296, 268,
                                          236, 200, 160, 116, 68,  16,  360,
                                          300, 236, 172, 108, 44,  380, 316};

    for (std::size_t frame = 1; frame <= ys.size(); ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        Step();
        // 4 * 16 = 64 reaches the limit in frame 16, and from then on the thrust adds nothing.
        const float expectedVelY = frame <= 16 ? 4.0f * static_cast<float>(frame) : 64.0f;
        EXPECT_EQ(state.velY, expectedVelY);
        // Not compared with 0, since the cosine of 90 degrees need not come out as exactly 0. A
        // remainder this small never moves the ship, as the cut to whole pixels drops it.
        EXPECT_LT(std::fabs(state.velX), 1e-10f);
        EXPECT_EQ(state.shipX, 300);
        EXPECT_EQ(state.shipY, ys[frame - 1]);
        EXPECT_EQ(state.heading, 6);
    }
    EXPECT_EQ(random.asked, kNoDraws);
    EXPECT_TRUE(display.events.empty());
}

TEST_F(FrameStepTest, ThrustAtHeading1AddsCosineToXAndSineToY)
{
    PutTarget(36, 36);
    state.heading = 1;
    state.thrustOff = false;

    Step();
    EXPECT_EQ(Bits(state.velX), 0x407746EAu);  // 3.863703
    EXPECT_EQ(Bits(state.velY), 0x3F8483EEu);  // 1.035276
    // The fraction is lost to the position but kept in the velocity: the ship moves 3 and then 7
    // to reach 310, although the two velocities add up to about 11.6.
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
TEST_F(FrameStepTest, VelocityAccumulatesInSinglePrecision)
{
    // One frame: the turn asked for, then the state expected after it.
    struct TRow {
        TTurn turn;
        std::int32_t heading;
        double velX;  // to 8 significant digits
        std::int32_t x, y;
    };
    // The x parts cancel out on purpose: three pushes at heading 7, one of -2 at heading 8, a
    // neutral one at 6 and three at heading 5 sum to -2 in exact arithmetic. The float sum stops
    // just short of it, and the cut then gives -1 instead of -2: 276 becomes 275.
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
        // The table is rounded to 7 decimals, an error of up to 5e-8; the margin is barely wider
        // than that.
        EXPECT_NEAR(state.velX, rows[i].velX, 5.1e-8);
        EXPECT_EQ(state.shipX, rows[i].x);
        EXPECT_EQ(state.shipY, rows[i].y);
    }
    // Four float steps short of -2.0, whose bits are 0xC0000000.
    EXPECT_EQ(Bits(state.velX), 0xBFFFFFFCu);
}

struct TTruncationCase {
    const char *name;
    float velX, velY;
    std::int32_t dx, dy;  // on screen, y downwards
};

class Truncation : public FrameStepTest, public ::testing::WithParamInterface<TTruncationCase> {};

// Neither turn nor thrust is set, so the velocity put in is the one that moves the ship.
TEST_P(Truncation, MovesByTheVelocityCutTowardZero)
{
    const TTruncationCase &c = GetParam();
    PutTarget(36, 36);
    state.shipX = 300;
    state.shipY = 200;
    state.velX = c.velX;
    state.velY = c.velY;

    Step();

    EXPECT_EQ(state.shipX, 300 + c.dx);
    EXPECT_EQ(state.shipY, 200 + c.dy);
}

// Both signs are needed: rounding to nearest would turn 0.9 into 1, and rounding down would turn
// -0.9 into -1. Velocity counts upwards while the screen counts downwards, so 3.9 takes y from 200
// to 197.
INSTANTIATE_TEST_SUITE_P(Velocities, Truncation,
                         ::testing::Values(TTruncationCase{"XPlusPoint9", 0.9f, 0.0f, 0, 0},
                                           TTruncationCase{"XMinusPoint9", -0.9f, 0.0f, 0, 0},
                                           TTruncationCase{"XMinus1Point5", -1.5f, 0.0f, -1, 0},
                                           TTruncationCase{"XPlus1Point5", 1.5f, 0.0f, 1, 0},
                                           TTruncationCase{"YPlusPoint9", 0.0f, 0.9f, 0, 0},
                                           TTruncationCase{"YMinusPoint9", 0.0f, -0.9f, 0, 0},
                                           TTruncationCase{"UpIsPositive", 0.0f, 3.9f, 0, -3},
                                           TTruncationCase{"DownIsNegative", 0.0f, -1.5f, 0, 1}),
                         TCaseName{});

struct TDriftCase {
    const char *name;
    float velX, velY;
    std::int32_t stepX, stepY;  // on screen per frame
    // More than 19 away from the path on the axis that does not move, or the ship would take the
    // target on its way past.
    std::int32_t targetX, targetY;  // off the ship's line
};

class Drift : public FrameStepTest, public ::testing::WithParamInterface<TDriftCase> {};

TEST_P(Drift, KeepsItsVelocityForEverWithoutThrust)
{
    const TDriftCase &c = GetParam();
    PutTarget(c.targetX, c.targetY);
    state.shipX = 300;
    state.shipY = 200;
    state.velX = c.velX;
    state.velY = c.velY;
    state.turn = tuLeft;  // turning without thrust changes no speed

    // Long enough to cross the field several times: 400 steps of 7 make 2800 pixels, against a
    // period of 600.
    for (int frame = 1; frame <= 400; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const std::int32_t x = state.shipX, y = state.shipY;
        Step();
        EXPECT_EQ(Bits(state.velX), Bits(c.velX));
        EXPECT_EQ(Bits(state.velY), Bits(c.velY));
        // One step, give or take one whole period of the field.
        EXPECT_EQ((state.shipX - x - c.stepX) % 600, 0);
        // In the Right case x climbs from 300 to 615, and the next step of 7 gives 622, which
        // wraps to 22. The difference less the step is then 22 - 615 - 7 = -600, which leaves no
        // remainder.
        EXPECT_EQ((state.shipY - y - c.stepY) % 400, 0);
        // Both ends are allowed. A ship outside them ends the test at once, so the trace names the
        // first bad frame.
        ASSERT_TRUE(state.shipX >= 16 && state.shipX <= 616) << state.shipX;
        ASSERT_TRUE(state.shipY >= 16 && state.shipY <= 416) << state.shipY;
    }
    EXPECT_EQ(random.asked, kNoDraws);
    EXPECT_TRUE(display.events.empty());
}

INSTANTIATE_TEST_SUITE_P(Directions, Drift,
                         ::testing::Values(TDriftCase{"Right", 7.5f, 0.0f, 7, 0, 300, 100},
                                           TDriftCase{"Left", -13.25f, 0.0f, -13, 0, 300, 300},
                                           TDriftCase{"Down", 0.0f, -5.75f, 0, 5, 400, 200},
                                           TDriftCase{"Up", 0.0f, 33.0f, 0, -33, 200, 200}),
                         TCaseName{});

// --- Clamp ------------------------------------------------------------------

struct TClampCase {
    const char *name;
    std::int32_t heading;
    float velX, velY;
    float expectedX, expectedY;
};

class Clamp : public FrameStepTest, public ::testing::WithParamInterface<TClampCase> {};

// The limit applies to each component and not to the length of the velocity, so a diagonal flight
// can be faster than 64.
TEST_P(Clamp, HoldsEachComponentWithin64)
{
    const TClampCase &c = GetParam();
    PutTarget(36, 36);
    state.shipX = 300;
    state.shipY = 200;
    state.heading = c.heading;
    state.velX = c.velX;
    state.velY = c.velY;
    state.thrustOff = false;

    Step();

    // Entries 12 and 24 are not quite 0; what they add is far below 1e-6.
    EXPECT_NEAR(state.velX, c.expectedX, 1e-6);
    EXPECT_NEAR(state.velY, c.expectedY, 1e-6);
    // Checked apart from the tolerance above: reaching 64 is fine, passing it by any amount is
    // not.
    EXPECT_TRUE(state.velX >= -64.0f && state.velX <= 64.0f) << state.velX;
    EXPECT_TRUE(state.velY >= -64.0f && state.velY <= 64.0f) << state.velY;
}

// Heading 5 adds 1.035 to 63, and 64.035 is cut to 64 while y keeps its full 3.864. From 60 the
// sum lands on 64 without a cut. BackFromTheLimit shows that the limit does not hold the ship
// fast: thrust to the left brings 64 down to 60.
INSTANTIATE_TEST_SUITE_P(
    Limits, Clamp,
    ::testing::Values(TClampCase{"RightFrom62", 0, 62.0f, 0.0f, 64.0f, 0.0f},
                      TClampCase{"RightFrom60LandsOn64", 0, 60.0f, 0.0f, 64.0f, 0.0f},
                      TClampCase{"JustOverTheLimit", 5, 63.0f, 0.0f, 64.0f, 3.863703f},
                      TClampCase{"JustUnderTheNegativeLimit", 17, -63.0f, 0.0f, -64.0f, -3.863703f},
                      TClampCase{"LeftFromMinus62", 12, -62.0f, 0.0f, -64.0f, 0.0f},
                      TClampCase{"UpFrom62", 6, 0.0f, 62.0f, 0.0f, 64.0f},
                      TClampCase{"DownFromMinus61", 18, 0.0f, -61.0f, 0.0f, -64.0f},
                      TClampCase{"EachComponentByItself", 1, 64.0f, 0.0f, 64.0f, 1.035276f},
                      TClampCase{"BothAtOnce", 3, 63.0f, 63.0f, 64.0f, 64.0f},
                      TClampCase{"BackFromTheLimit", 12, 64.0f, 0.0f, 60.0f, 0.0f}),
    TCaseName{});

// --- Wrap -------------------------------------------------------------------

struct TWrapCase {
    const char *name;
    std::int32_t startX, startY;
    float velX, velY;
    // Written out so that the table shows which side of the edge each case tests.
    std::int32_t movedX, movedY;  // where the move lands, before the wrap
    std::int32_t endX, endY;
};

class Wrap : public FrameStepTest, public ::testing::WithParamInterface<TWrapCase> {};

TEST_P(Wrap, CorrectsEachAxisAtMostOnce)
{
    const TWrapCase &c = GetParam();
    // Checks the table against itself before the frame runs: a mistyped start, velocity or landing
    // point stops the case here instead of looking like a wrong wrap.
    ASSERT_EQ(c.startX + static_cast<std::int32_t>(c.velX), c.movedX) << "case set-up";
    ASSERT_EQ(c.startY - static_cast<std::int32_t>(c.velY), c.movedY) << "case set-up";
    // Clear of the places where these cases end, so no pickup gets in the way.
    PutTarget(587, 36);
    state.shipX = c.startX;
    state.shipY = c.startY;
    state.velX = c.velX;
    state.velY = c.velY;

    Step();

    EXPECT_EQ(state.shipX, c.endX);
    EXPECT_EQ(state.shipY, c.endY);
}

// Positions 16 to 616 and 16 to 416 stay as they are; one pixel beyond, a whole period of 600 or
// 400 is taken off or added: 617 becomes 17, 15 becomes 615. One correction is enough because of
// the speed limit: the farthest landings from inside, 616 + 64 = 680 and 16 - 64 = -48, come back
// to 80 and 552. A higher limit or a smaller field would need these cases worked out again.
INSTANTIATE_TEST_SUITE_P(
    Edges, Wrap,
    ::testing::Values(
        TWrapCase{"X616Stays", 600, 200, 16.0f, 0.0f, 616, 200, 616, 200},
        TWrapCase{"X617To17", 600, 200, 17.0f, 0.0f, 617, 200, 17, 200},
        TWrapCase{"X680To80", 616, 200, 64.0f, 0.0f, 680, 200, 80, 200},
        TWrapCase{"X16Stays", 30, 200, -14.0f, 0.0f, 16, 200, 16, 200},
        TWrapCase{"X15To615", 30, 200, -15.0f, 0.0f, 15, 200, 615, 200},
        TWrapCase{"XMinus48To552", 16, 200, -64.0f, 0.0f, -48, 200, 552, 200},
        TWrapCase{"Y416Stays", 300, 400, 0.0f, -16.0f, 300, 416, 300, 416},
        TWrapCase{"Y417To17", 300, 400, 0.0f, -17.0f, 300, 417, 300, 17},
        TWrapCase{"Y480To80", 300, 416, 0.0f, -64.0f, 300, 480, 300, 80},
        TWrapCase{"Y16Stays", 300, 30, 0.0f, 14.0f, 300, 16, 300, 16},
        TWrapCase{"Y15To415", 300, 30, 0.0f, 15.0f, 300, 15, 300, 415},
        TWrapCase{"YMinus48To352", 300, 16, 0.0f, 64.0f, 300, -48, 300, 352},
        TWrapCase{"BothAxesAtOnce", 616, 16, 64.0f, 64.0f, 680, -48, 80, 352}),
    TCaseName{});

}  // namespace
