// Starting a game, the once-a-second countdown and the end of a game: what
// each shows, in which order, and which timers it switches. Catches a game
// that starts with the old values on show or the timers started before the
// captions, a countdown that writes more than the time, an end that comes a
// second early or late, and one that tests for exactly 0 instead of below 1.
#include "game/GameClock.h"
#include "game/GameState.h"
#include "tests/game/GameFakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using TEvents = std::vector<TDisplayEvent>;

TEST_F(GameClock, StartGameShowsTheStartValuesAndStartsTheTimersInOrder)
{
    LeaveGameOver(state);

    StartGame(state, display);

    EXPECT_EQ(display.events, (TEvents{Enabled(TSwitch::New1, false),
                                       Caption(TStatusItem::N03, "30"),
                                       Caption(TStatusItem::N01, "0"),
                                       Enabled(TSwitch::Timer1, true),
                                       Enabled(TSwitch::Timer2, true)}));
    ExpectStartValues(state);
    EXPECT_EQ(state.hiScore, 12) << "the best score carries over";
    EXPECT_EQ(random.asked, std::vector<std::int32_t>{});
    EXPECT_EQ(random.seeds.size(), 1u) << "only InitGame seeds";
}

TEST_F(GameClock, EachSecondBeforeTheLastShowsOnlyTheTimeLeft)
{
    StartGame(state, display);
    display.Take();

    for (int tick = 1; tick < kGameSeconds; ++tick) {
        SCOPED_TRACE("tick " + std::to_string(tick));
        TickSecond(state, display);
        const std::string left = std::to_string(30 - tick);
        EXPECT_EQ(display.Take(), (TEvents{Caption(TStatusItem::N03, left)}));
        EXPECT_EQ(state.timeLeft, 30 - tick);
    }
    EXPECT_TRUE(display.IsOn(TSwitch::Timer1));
    EXPECT_TRUE(display.IsOn(TSwitch::Timer2));
    EXPECT_FALSE(display.IsOn(TSwitch::New1));
}

TEST_F(GameClock, TheThirtiethSecondEndsTheGameInOrder)
{
    state.hiScore = 2;
    PlayUntilTheLastSecond();
    state.score = 5;  // as the frames would have counted it

    TickSecond(state, display);

    EXPECT_EQ(display.events, (TEvents{Caption(TStatusItem::N03, "0"),
                                       Enabled(TSwitch::Timer1, false),
                                       Enabled(TSwitch::Timer2, false),
                                       Enabled(TSwitch::New1, true),
                                       Caption(TStatusItem::N02, "5"),
                                       Message(TimeUpMessage("5"))}));
    EXPECT_EQ(state.timeLeft, 0);
    EXPECT_EQ(state.hiScore, 5);
}

TEST_F(GameClock, ATickThatTakesTheTimeBelowZeroStillEndsTheGame)
{
    // The end test is "below 1", not "equal to 0".
    StartGame(state, display);
    state.timeLeft = 0;
    display.Take();

    TickSecond(state, display);

    EXPECT_EQ(state.timeLeft, -1);
    EXPECT_FALSE(display.IsOn(TSwitch::Timer1));
    EXPECT_FALSE(display.IsOn(TSwitch::Timer2));
    EXPECT_TRUE(display.IsOn(TSwitch::New1));
    ASSERT_FALSE(display.events.empty());
    EXPECT_EQ(display.events.front(), Caption(TStatusItem::N03, "-1"));
    EXPECT_EQ(display.events.back(), Message(TimeUpMessage("0")));
}

}  // namespace
