// The picture between two steps: where the ship is drawn a fraction of the
// way to the next step. Catches a prediction that ignores the keys, the
// clamp or the truncation, one that goes the long way round at an edge or
// lands off the wrapped position, a picture at 0 that is not the step's
// own, a key change that jumps the picture further than the change moves
// the ship, and a phase that runs ahead of a late step or drifts.
#include "game/DisplayEffects.h"
#include "game/FrameStep.h"
#include "game/GameState.h"
#include "game/RandomSource.h"
#include "game/Playfield.h"
#include "game/SteeringKeys.h"
#include "midend/BetweenSteps.h"
#include "midend/FrameDrawing.h"
#include "midend/PixelPicture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

const double kNearlyOne = std::nextafter(1.0, 0.0);

struct TShip {
    std::int32_t x, y;
    float velX, velY;
    std::int32_t heading = kStartHeading;
    TTurn turn = tuNone;
    bool thrust = false;
};

TGameState stateOf(const TShip &ship)
{
    TGameState s{};
    s.sinTable = MakeSinTable();
    s.shipX = ship.x;
    s.shipY = ship.y;
    s.velX = ship.velX;
    s.velY = ship.velY;
    s.heading = ship.heading;
    s.turn = ship.turn;
    s.thrustOff = !ship.thrust;
    s.targetX = 100;
    s.targetY = 100;
    s.timeLeft = 20;
    return s;
}

struct TCase {
    const char *name;
    TShip ship;
    double fraction;
    std::int32_t x, y;  // where the ship is drawn
};

// Heading 6 points up: thrust adds 4 to velY (upwards) and a rounding
// error's worth to velX. Heading 7 (one turn left) pushes by 4 cos 105 =
// -1.04 along x and 4 sin 105 = 3.86 upwards.
const TCase kCases[] = {
    {"AtZeroTheStepsOwn", {300, 200, 12.0f, 0.0f}, 0.0, 300, 200},
    {"HalfWayRight", {300, 200, 12.0f, 0.0f}, 0.5, 306, 200},
    {"NearlyThereRight", {300, 200, 12.0f, 0.0f}, kNearlyOne, 312, 200},
    {"HalfWayUp", {300, 200, 0.0f, 20.0f}, 0.5, 300, 190},
    {"NearlyThereUp", {300, 200, 0.0f, 20.0f}, 0.99, 300, 180},
    {"HalfAPixelRightRoundsUp", {300, 200, 3.0f, 0.0f}, 0.5, 302, 200},
    {"HalfAPixelLeftRoundsUpToo", {300, 200, -3.0f, 0.0f}, 0.5, 299, 200},
    {"TruncatedNotRounded", {300, 200, 12.9f, -12.9f}, 0.99, 312, 212},
    {"TruncatedTowardZero", {300, 200, -12.9f, 12.9f}, 0.99, 288, 188},
    {"OnTheRightEdgeNotYetOver", {610, 200, 12.0f, 0.0f}, 0.5, 616, 200},
    {"OverTheRightEdge", {610, 200, 12.0f, 0.0f}, 0.75, 19, 200},
    {"OverTheLeftEdge", {20, 200, -12.0f, 0.0f}, 0.5, 614, 200},
    {"OverTheBottomEdge", {300, 410, 0.0f, -12.0f}, 0.9, 300, 21},
    {"OverTheTopEdge", {300, 20, 0.0f, 12.0f}, 0.5, 300, 414},
    {"ThrustFromRest", {300, 200, 0.0f, 0.0f, kStartHeading, tuNone, true}, 0.5, 300, 198},
    {"ThrustAtTheClamp", {300, 300, 0.0f, 64.0f, kStartHeading, tuNone, true}, 0.5, 300, 268},
    {"TurnThenThrust", {300, 200, 0.0f, 0.0f, kStartHeading, tuLeft, true}, 0.99, 299, 197},
    {"TurnAloneDoesNotMove", {300, 200, 0.0f, 0.0f, kStartHeading, tuRight, false}, 0.5, 300, 200},
};

class BetweenSteps : public ::testing::TestWithParam<TCase> {};

TEST_P(BetweenSteps, ShipIsDrawnPartOfTheWay)
{
    const TCase &c = GetParam();
    const TGameState state = stateOf(c.ship);
    const TGameState drawn = StateBetweenSteps(state, c.fraction);
    EXPECT_EQ(drawn.shipX, c.x);
    EXPECT_EQ(drawn.shipY, c.y);
    // Everything else as the last step left it: the heading (even with a
    // turn held), the velocity, the keys, the target, the score.
    EXPECT_EQ(drawn.heading, state.heading);
    EXPECT_EQ(drawn.velX, state.velX);
    EXPECT_EQ(drawn.velY, state.velY);
    EXPECT_EQ(drawn.turn, state.turn);
    EXPECT_EQ(drawn.thrustOff, state.thrustOff);
    EXPECT_EQ(drawn.targetX, state.targetX);
    EXPECT_EQ(drawn.targetY, state.targetY);
    EXPECT_EQ(drawn.score, state.score);
    EXPECT_EQ(drawn.timeLeft, state.timeLeft);
    EXPECT_TRUE(drawn.sinTable == state.sinTable);
}

INSTANTIATE_TEST_SUITE_P(Cases, BetweenSteps, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

std::vector<TGameState> randomStates()
{
    std::mt19937 gen(7);
    std::uniform_int_distribution<std::int32_t> x(kShipMinX, kShipMaxX), y(kShipMinY, kShipMaxY),
        heading(0, kHeadings - 1), key(0, 2);
    std::uniform_real_distribution<float> v(-kMaxSpeed, kMaxSpeed);
    std::vector<TGameState> states;
    for (int i = 0; i < 2000; ++i) {
        TGameState s = stateOf({x(gen), y(gen), v(gen), v(gen), heading(gen),
                                static_cast<TTurn>(key(gen)), key(gen) == 0});
        // Some with no target: the step would place one.
        if (i % 3 == 0)
            s.targetX = s.targetY = 0;
        states.push_back(s);
    }
    return states;
}

TGameState realStep(TGameState s)
{
    struct : TRandomSource {
        void Seed(std::uint64_t) override {}
        std::int32_t Next(std::int32_t) override { return 0; }
    } random;
    struct : TDisplayEffects {
        void SetCaption(TStatusItem, std::string_view) override {}
        void SetEnabled(TSwitch, bool) override {}
        void ShowMessage(std::u16string_view) override {}
    } display;
    StepFrame(s, random, display);
    return s;
}

TEST(BetweenStepsRules, ArrivesWhereTheNextStepPutsTheShip)
{
    for (const TGameState &s : randomStates()) {
        const TGameState drawn = StateBetweenSteps(s, kNearlyOne);
        const TGameState next = realStep(s);
        ASSERT_EQ(drawn.shipX, next.shipX) << "from " << s.shipX << " at " << s.velX;
        ASSERT_EQ(drawn.shipY, next.shipY) << "from " << s.shipY << " at " << s.velY;
    }
}

TEST(BetweenStepsRules, StaysInsideTheFieldAndGoesTheShortWay)
{
    for (const TGameState &s : randomStates()) {
        for (double f = 0.0; f < 1.0; f += 0.05) {
            const TGameState drawn = StateBetweenSteps(s, f);
            ASSERT_GE(drawn.shipX, kShipMinX);
            ASSERT_LE(drawn.shipX, kShipMaxX);
            ASSERT_GE(drawn.shipY, kShipMinY);
            ASSERT_LE(drawn.shipY, kShipMaxY);
            // Never further than the step's own move, either way round.
            const auto around = [](std::int32_t d, std::int32_t period) {
                d = ((d % period) + period) % period;
                return std::min(d, period - d);
            };
            ASSERT_LE(around(drawn.shipX - s.shipX, kFieldWidth), 65);
            ASSERT_LE(around(drawn.shipY - s.shipY, kFieldHeight), 65);
        }
    }
}

// A key pressed or released between two steps moves the picture at once
// by no more than it changes the next step's move.
TEST(BetweenStepsRules, AKeyChangeMovesThePictureByAtMostItsOwnMove)
{
    const std::uint16_t keys[] = {vkSpace, vkLeft, vkRight};
    const auto shortWay = [](std::int32_t d, std::int32_t period) {
        d = ((d % period) + period) % period;
        return d > period / 2 ? d - period : d;
    };
    for (const TGameState &before : randomStates()) {
        for (const std::uint16_t key : keys) {
            for (const bool down : {true, false}) {
                TGameState after = before;
                down ? SteerKeyDown(after, key) : SteerKeyUp(after, key);
                const TGameState a = realStep(before), b = realStep(after);
                const std::int32_t changeX = std::abs(shortWay(b.shipX - a.shipX, kFieldWidth));
                const std::int32_t changeY = std::abs(shortWay(b.shipY - a.shipY, kFieldHeight));
                for (double f = 0.0; f < 1.0; f += 0.1) {
                    const TGameState p = StateBetweenSteps(before, f);
                    const TGameState q = StateBetweenSteps(after, f);
                    ASSERT_LE(std::abs(shortWay(q.shipX - p.shipX, kFieldWidth)), changeX);
                    ASSERT_LE(std::abs(shortWay(q.shipY - p.shipY, kFieldHeight)), changeY);
                }
            }
        }
    }
}

using TBits = std::vector<std::uint32_t>;

TBits drawn(const TGameState &s, TFrameResult shown, double fraction)
{
    TPixelPicture bg(kFieldWidth, kFieldHeight, RgbaPixel), fg(kFieldWidth, kFieldHeight, RgbaPixel);
    DrawBetweenSteps(s, shown, fraction, bg, fg);
    const TPixels px = fg.Pixels();
    return TBits(px.bits, px.bits + static_cast<std::ptrdiff_t>(px.width) * px.height);
}

TBits stepDrawn(const TGameState &s, TFrameResult shown)
{
    TPixelPicture bg(kFieldWidth, kFieldHeight, RgbaPixel), fg(kFieldWidth, kFieldHeight, RgbaPixel);
    DrawFrame(s, shown, bg, fg);
    const TPixels px = fg.Pixels();
    return TBits(px.bits, px.bits + static_cast<std::ptrdiff_t>(px.width) * px.height);
}

TEST(BetweenStepsPicture, AtZeroTheStepsOwnPicture)
{
    // Right after a pickup the state has no target while the step drew the
    // old one: the picture shows what the step showed.
    TGameState s = stateOf({590, 390, 12.0f, -20.0f, 3, tuLeft, true});
    s.targetX = s.targetY = 0;
    const TFrameResult shown{580, 380};
    EXPECT_TRUE(drawn(s, shown, 0.0) == stepDrawn(s, shown));
}

TEST(BetweenStepsPicture, CopiesAcrossTheEdgesByTheStepsRule)
{
    // From (578, 378) to (590, 390): half way the ship is at (584, 384), on
    // the line past which the step's drawing adds a copy at the left and at
    // the top; two thirds of the way it is past it, at (586, 386).
    const TGameState s = stateOf({578, 378, 12.0f, -12.0f, 9});
    const TFrameResult shown{100, 100};
    const struct {
        double fraction;
        std::int32_t x, y;
        bool copies;
    } rows[] = {{0.5, 584, 384, false}, {0.67, 586, 386, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.fraction);
        TGameState at = s;
        at.shipX = row.x;
        at.shipY = row.y;
        const TBits bits = drawn(s, shown, row.fraction);
        EXPECT_TRUE(bits == stepDrawn(at, shown));
        bool leftCopy = false, topCopy = false;
        for (int y = 0; y < kFieldHeight; ++y)
            leftCopy |= bits[static_cast<std::size_t>(y * kFieldWidth)] == RgbaPixel(clAqua);
        for (int x = 0; x < kFieldWidth; ++x)
            topCopy |= bits[static_cast<std::size_t>(x)] == RgbaPixel(clAqua);
        EXPECT_EQ(leftCopy, row.copies);
        EXPECT_EQ(topCopy, row.copies);
    }
}

using namespace std::chrono_literals;
using TTime = TStepPhase::TClock::time_point;

struct TPhaseCase {
    const char *name;
    std::vector<int> stepsAtMs;
    int nowMs;
    double fraction;
    int nextStepDueMs;  // -1: none
};

const TPhaseCase kPhaseCases[] = {
    {"BeforeTheFirstStep", {}, 10, 0.0, -1},
    {"HalfAStepAfterTheFirst", {0}, 15, 0.5, 30},
    {"OnTime", {0, 30, 60}, 75, 0.5, 90},
    {"ALateStepKeepsThePeriod", {0, 30, 64}, 75, 0.5, 90},
    {"AnEarlierStepMovesThePhaseBack", {2, 32, 60}, 75, 0.5, 90},
    {"AfterAPauseTheStepsOwnTime", {0, 30, 500}, 515, 0.5, 530},
    {"ALateNextStepNeverReachesOne", {0, 30}, 200, kNearlyOne, 60},
    {"EarlierThanTheLastStep", {0, 30}, 20, 0.0, 60},
    // Late now and then, and one step early among them: the phase keeps to
    // the earliest of the last eight, the third step's, carried on (272).
    {"ATimerFallingBehindTakesThePhase",
     {0, 31, 62, 93, 124, 155, 186, 215, 246, 277}, 287, 0.5, 302},
    // Each step 32 ms after the one before, eight of them in a row and more:
    // the phase is the last step's own time, and a step lasts 32 ms, the
    // next one due as long after it.
    {"ATimerCountingFromItsLastTick",
     {0, 32, 64, 96, 128, 160, 192, 224, 256, 288}, 304, 0.5, 320},
};

class StepPhase : public ::testing::TestWithParam<TPhaseCase> {};

TEST_P(StepPhase, Fraction)
{
    const TPhaseCase &c = GetParam();
    const TTime t0{};
    TStepPhase phase;
    for (const int at : c.stepsAtMs)
        phase.Stepped(t0 + std::chrono::milliseconds(at));
    EXPECT_DOUBLE_EQ(phase.Fraction(t0 + std::chrono::milliseconds(c.nowMs)), c.fraction);
    const auto due = phase.NextStepDue();
    if (c.nextStepDueMs < 0)
        EXPECT_FALSE(due.has_value());
    else
        EXPECT_EQ(due, std::optional<TTime>(t0 + std::chrono::milliseconds(c.nextStepDueMs)));
}

INSTANTIATE_TEST_SUITE_P(Cases, StepPhase, ::testing::ValuesIn(kPhaseCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StepPhaseRules, StoppedStartsAfresh)
{
    const TTime t0{};
    TStepPhase phase;
    phase.Stepped(t0);
    phase.Stopped();
    EXPECT_EQ(phase.Fraction(t0 + 15ms), 0.0);
    phase.Stepped(t0 + 40ms);  // off the old period by 10 ms: a new game's own
    EXPECT_DOUBLE_EQ(phase.Fraction(t0 + 55ms), 0.5);
}

TEST(StepPhaseRules, LateTicksDoNotDrift)
{
    // A thousand steps, each a little late by a different amount: the
    // phase stays on the first step's period.
    const TTime t0{};
    TStepPhase phase;
    for (int i = 0; i < 1000; ++i)
        phase.Stepped(t0 + i * 30ms + std::chrono::microseconds(i % 7 * 1000));
    EXPECT_DOUBLE_EQ(phase.Fraction(t0 + 999 * 30ms + 15ms), 0.5);
}

}  // namespace
