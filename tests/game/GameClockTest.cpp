// Starting a game, the once-a-second countdown, the end of a game with the
// best score and the end-of-game message.
#include "game/GameClock.h"
#include "game/GameState.h"
#include "tests/game/GameFakes.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using TEvents = std::vector<TDisplayEvent>;

// "時間切れ～" (the last character is FULLWIDTH TILDE), two carriage returns,
// then the fixed label.
const std::u16string kTimeUpPrefix = u"\u6642\u9593\u5207\u308C\uFF5E\r\rYour Score:";

std::u16string ExpectedMessage(const std::string &digits)
{
    return kTimeUpPrefix + std::u16string(digits.begin(), digits.end());
}

class GameClockTest : public ::testing::Test {
protected:
    void SetUp() override { InitGame(state, random); }

    // StartGame, then ticks until one before the last, forgetting the events.
    void PlayUntilTheLastSecond()
    {
        StartGame(state, display);
        for (int i = 0; i < kGameSeconds - 1; ++i)
            TickSecond(state, display);
        display.Take();
    }

    TGameState state{};
    TScriptedRandom random;
    TRecordingDisplay display;
};

TEST_F(GameClockTest, StartGameShowsTheStartValuesAndStartsTheTimersInOrder)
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

TEST_F(GameClockTest, EachSecondBeforeTheLastShowsOnlyTheTimeLeft)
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

TEST_F(GameClockTest, TheThirtiethSecondEndsTheGameInOrder)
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
                                       Message(ExpectedMessage("5"))}));
    EXPECT_EQ(state.timeLeft, 0);
    EXPECT_EQ(state.hiScore, 5);
}

TEST_F(GameClockTest, ATickThatTakesTheTimeBelowZeroStillEndsTheGame)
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
    EXPECT_EQ(display.events.back(), Message(ExpectedMessage("0")));
}

struct TBestScoreCase {
    const char *name;
    std::int32_t hiBefore;
    std::int32_t score;
    std::int32_t hiAfter;
};

class BestScore : public GameClockTest, public ::testing::WithParamInterface<TBestScoreCase> {};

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
    EXPECT_EQ(display.events.back(), Message(ExpectedMessage(score)))
        << "the message reports this game's score, not the best";
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, BestScore,
    ::testing::Values(TBestScoreCase{"Greater", 5, 7, 7}, TBestScoreCase{"Equal", 7, 7, 7},
                      TBestScoreCase{"Lower", 7, 3, 7}, TBestScoreCase{"NothingTaken", 4, 0, 4},
                      TBestScoreCase{"FirstGameZero", 0, 0, 0},
                      TBestScoreCase{"TwoDigits", 9, 10, 10}),
    [](const ::testing::TestParamInfo<TBestScoreCase> &info) {
        return std::string(info.param.name);
    });

TEST_F(GameClockTest, StartGameLeavesTheBestScoreAndItsCaptionAlone)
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

// --- The end-of-game message ------------------------------------------------

// The text in code page 932, through the C library's converter.
std::string ToCodePage932(std::u16string_view text)
{
    iconv_t cd = iconv_open("CP932", "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "no CP932 converter, errno " << errno;
        return {};
    }
    std::string in;
    for (char16_t c : text) {  // little-endian bytes, whatever the host
        in.push_back(static_cast<char>(c & 0xFF));
        in.push_back(static_cast<char>(c >> 8));
    }
    std::string out(in.size() * 2, '\0');
    char *inPtr = in.data();
    char *outPtr = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1) || inLeft != 0) {
        ADD_FAILURE() << "conversion to CP932 failed, errno " << errno;
        return {};
    }
    out.resize(out.size() - outLeft);
    return out;
}

std::string Hex(const std::string &bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string s;
    for (unsigned char b : bytes) {
        if (!s.empty())
            s.push_back(' ');
        s.push_back(kHex[b >> 4]);
        s.push_back(kHex[b & 0xF]);
    }
    return s;
}

struct TMessageCase {
    const char *name;
    std::int32_t score;
    const char *digits;
};

class EndMessage : public ::testing::TestWithParam<TMessageCase> {};

TEST_P(EndMessage, IsTheTimeUpTextWithTwoCarriageReturnsAndTheScore)
{
    const TMessageCase &c = GetParam();
    const std::u16string text = EndOfGameMessage(c.score);

    EXPECT_EQ(text, ExpectedMessage(c.digits)) << Escaped(text);
    EXPECT_EQ(std::count(text.begin(), text.end(), u'\r'), 2);
    EXPECT_EQ(text.find(u'\n'), std::u16string::npos);
}

TEST_P(EndMessage, HoldsTheFixedBytesInCodePage932)
{
    const TMessageCase &c = GetParam();
    const std::string fixed = "\x8E\x9E\x8A\xD4\x90\xD8\x82\xEA\x81\x60\r\rYour Score:";
    ASSERT_EQ(fixed.size(), 23u);

    const std::string bytes = ToCodePage932(EndOfGameMessage(c.score));

    EXPECT_EQ(bytes, fixed + c.digits) << Hex(bytes);
}

INSTANTIATE_TEST_SUITE_P(Scores, EndMessage,
                         ::testing::Values(TMessageCase{"Zero", 0, "0"},
                                           TMessageCase{"OneDigit", 7, "7"},
                                           TMessageCase{"ThreeDigits", 123, "123"}),
                         [](const ::testing::TestParamInfo<TMessageCase> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
