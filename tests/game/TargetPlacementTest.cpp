// Where a new target lands. Catches a target drawn from the wrong numbers
// (Y before X, or a spread other than 552 by 352), one placed outside
// 36..587 x 36..387, a frame that draws numbers while a target is on the
// field, and a taken target that is not replaced in the next frame.
#include "game/FrameStep.h"
#include "game/GameState.h"
#include "tests/game/GameFakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

const std::vector<std::int32_t> kOnePlacement = {552, 352};
const std::vector<std::int32_t> kNoDraws = {};

TEST_F(FrameStep, FirstFrameAfterResetPlacesATargetDrawingXFirst)
{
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

TEST_F(FrameStep, AFrameWithATargetDrawsNoNumber)
{
    PutTarget(100, 50);

    const TFrameResult shown = Step();

    EXPECT_EQ(random.asked, kNoDraws);
    EXPECT_EQ(shown, (TFrameResult{100, 50}));
    EXPECT_EQ(state.targetX, 100);
    EXPECT_EQ(state.targetY, 50);
}

TEST_F(FrameStep, ATakenTargetIsDrawnOnceMoreThenReplaced)
{
    state.shipX = 300;
    state.shipY = 200;
    PutTarget(310, 190);

    EXPECT_EQ(Step(), (TFrameResult{310, 190}));
    EXPECT_EQ(state.targetX, 0);
    EXPECT_EQ(state.targetY, 0);
    EXPECT_EQ(random.asked, kNoDraws);

    random.Queue({0, 351});
    EXPECT_EQ(Step(), (TFrameResult{36, 387}));
    EXPECT_EQ(random.asked, kOnePlacement);
    EXPECT_EQ(state.targetX, 36);
    EXPECT_EQ(state.targetY, 387);
    EXPECT_EQ(state.score, 1);
}

struct TPlacementCase {
    const char *name;
    std::int32_t numberX, numberY;
    std::int32_t targetX, targetY;
};

class TargetPlacement : public FrameStep, public ::testing::WithParamInterface<TPlacementCase> {};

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

const TPlacementCase kPlacements[] = {
    // name                              numbers   target
    {"lowest_numbers_give_36_36",         0, 0,     36, 36},
    {"highest_numbers_give_587_387",      551, 351, 587, 387},
    {"low_x_high_y_give_36_387",          0, 351,   36, 387},
    {"high_x_low_y_give_587_36",          551, 0,   587, 36},
};

INSTANTIATE_TEST_SUITE_P(FrameStep, TargetPlacement, ::testing::ValuesIn(kPlacements), TCaseName{});

}  // namespace
