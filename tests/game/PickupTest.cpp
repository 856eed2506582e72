// Taking a target: the moved ship's centre at most 19 pixels from it in both
// axes, one point, the score caption set at once, the target cleared. Catches
// an off-by-one at the edge of the square, a round pickup area instead of a
// square one, a target placed within reach that waits a frame, and a score
// caption that lags or is written without a pickup.
#include "game/FrameStep.h"
#include "game/GameState.h"
#include "tests/game/GameFakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct TPickupCase {
    const char *name;
    std::int32_t dx, dy;  // target minus ship
    bool taken;
};

class Pickup : public FrameStep, public ::testing::WithParamInterface<TPickupCase> {};

TEST_P(Pickup, TakesATargetAtMost19AwayInBothAxes)
{
    const TPickupCase &c = GetParam();
    state.shipX = 300;
    state.shipY = 200;
    PutTarget(300 + c.dx, 200 + c.dy);

    const TFrameResult shown = Step();

    EXPECT_EQ(shown, (TFrameResult{static_cast<std::uint16_t>(300 + c.dx),
                                   static_cast<std::uint16_t>(200 + c.dy)}))
        << "the frame draws the target where it was";
    if (c.taken) {
        EXPECT_EQ(state.score, 1);
        EXPECT_EQ(state.targetX, 0);
        EXPECT_EQ(state.targetY, 0);
        EXPECT_EQ(display.events, (std::vector{Caption(TStatusItem::N01, "1")}));
    } else {
        EXPECT_EQ(state.score, 0);
        EXPECT_EQ(state.targetX, 300 + c.dx);
        EXPECT_EQ(state.targetY, 200 + c.dy);
        EXPECT_TRUE(display.events.empty());
    }
}

const TPickupCase kDistances[] = {
    // name                                      dx    dy   taken
    {"on_the_ship_is_taken",                     0,    0,   true},
    {"19_to_the_left_is_taken",                  -19,  0,   true},
    {"20_to_the_left_is_not",                    -20,  0,   false},
    {"19_to_the_right_is_taken",                 19,   0,   true},
    {"20_to_the_right_is_not",                   20,   0,   false},
    {"19_above_is_taken",                        0,    -19, true},
    {"20_above_is_not",                          0,    -20, false},
    {"19_below_is_taken",                        0,    19,  true},
    {"20_below_is_not",                          0,    20,  false},
    {"19_off_in_both_axes_is_taken",             19,   -19, true},
    {"20_off_in_x_19_in_y_is_not",               -20,  19,  false},
    {"19_off_in_x_20_in_y_is_not",               19,   20,  false},
    {"far_in_x_though_level_in_y_is_not",        200,  0,   false},
    {"far_in_y_though_level_in_x_is_not",        0,    -150, false},
};

INSTANTIATE_TEST_SUITE_P(FrameStep, Pickup, ::testing::ValuesIn(kDistances), TCaseName{});

TEST_F(FrameStep, ANewTargetWithinReachIsTakenInTheFrameThatPlacesIt)
{
    random.Queue({264, 325});  // (300, 361): 19 above the resting ship

    EXPECT_EQ(Step(), (TFrameResult{300, 361}));
    EXPECT_EQ(state.score, 1);
    EXPECT_EQ(state.targetX, 0);
    EXPECT_EQ(state.targetY, 0);
    EXPECT_EQ(display.Take(), (std::vector{Caption(TStatusItem::N01, "1")}));

    random.Queue({400, 10});
    EXPECT_EQ(Step(), (TFrameResult{436, 46}));
    EXPECT_EQ(random.asked, (std::vector<std::int32_t>{552, 352, 552, 352}));
    EXPECT_EQ(state.score, 1);
    EXPECT_TRUE(display.events.empty());
}

TEST_F(FrameStep, ANewTargetJustOutOfReachStays)
{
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

class ScoreCaption : public FrameStep, public ::testing::WithParamInterface<TScoreTextCase> {};

TEST_P(ScoreCaption, IsSetToTheNewScoreWithinTheFrame)
{
    const TScoreTextCase &c = GetParam();
    state.score = c.scoreBefore;
    PutTarget(kStartX, kStartY);

    Step();

    EXPECT_EQ(state.score, c.scoreBefore + 1);
    EXPECT_EQ(display.events, (std::vector{Caption(TStatusItem::N01, c.caption)}));
}

const TScoreTextCase kScoreTexts[] = {
    // name                         before  caption
    {"first_point_shows_1",         0,      "1"},
    {"nine_to_ten_shows_10",        9,      "10"},
    {"99_to_100_shows_100",         99,     "100"},
};

INSTANTIATE_TEST_SUITE_P(FrameStep, ScoreCaption, ::testing::ValuesIn(kScoreTexts), TCaseName{});

}  // namespace
