// The best score: kept from game to game in one run, replaced only by a
// greater score when a game ends, and shown then, while the end-of-game
// message reports the game's own score. Catches >= for >, a best score
// updated during the game or cleared by Start, and the message showing the
// best instead of this game's score.
#include "game/GameClock.h"
#include "game/GameState.h"
#include "tests/game/GameFakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct TBestScoreCase {
    const char *name;
    std::int32_t hiBefore;
    std::int32_t score;
    std::int32_t hiAfter;
};

class BestScore : public GameClock, public ::testing::WithParamInterface<TBestScoreCase> {};

TEST_P(BestScore, IsReplacedOnlyByAGreaterScoreAndAlwaysShown)
{
    const TBestScoreCase &c = GetParam();
    state.hiScore = c.hiBefore;
    PlayUntilTheLastSecond();
    state.score = c.score;

    TickSecond(state, display);

    EXPECT_EQ(state.hiScore, c.hiAfter);
    EXPECT_EQ(state.score, c.score);
    const std::string hi = std::to_string(c.hiAfter);
    const std::string score = std::to_string(c.score);
    ASSERT_GE(display.events.size(), 2u);
    EXPECT_EQ(display.events[display.events.size() - 2], Caption(TStatusItem::N02, hi));
    EXPECT_EQ(display.events.back(), Message(TimeUpMessage(score)))
        << "the message reports this game's score, not the best";
}

const TBestScoreCase kOutcomes[] = {
    // name                                        best before  score  best after
    {"a_greater_score_replaces_it",                5,           7,     7},
    {"an_equal_score_leaves_it",                   7,           7,     7},
    {"a_lower_score_leaves_it",                    7,           3,     7},
    {"a_game_without_points_leaves_it",            4,           0,     4},
    {"a_first_game_without_points_shows_0",        0,           0,     0},
    {"ten_replaces_nine",                          9,           10,    10},
};

INSTANTIATE_TEST_SUITE_P(GameClock, BestScore, ::testing::ValuesIn(kOutcomes), TCaseName{});

TEST_F(GameClock, StartGameLeavesTheBestScoreAndItsCaptionAlone)
{
    state.hiScore = 3;
    PlayUntilTheLastSecond();
    state.score = 8;
    TickSecond(state, display);
    display.Take();

    StartGame(state, display);

    EXPECT_EQ(state.hiScore, 8);
    for (const TDisplayEvent &e : display.events)
        EXPECT_FALSE(e.kind == TDisplayEvent::TKind::Caption && e.item == TStatusItem::N02)
            << ::testing::PrintToString(e);
}

}  // namespace
