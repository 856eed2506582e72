#include "game/GameClock.h"

#include "game/DisplayEffects.h"
#include "game/GameState.h"

namespace {

// Everything before the score: "時間切れ～" (the last character is FULLWIDTH
// TILDE, the character that Shift_JIS 81 60 decodes to), two bare carriage
// returns with no line feed, and the label.
constexpr std::u16string_view kMessageBeforeScore = u"\u6642\u9593\u5207\u308C\uFF5E\r\rYour Score:";

void endGame(TGameState &s, TDisplayEffects &display)
{
    // Both timers stop before the modal message, so nothing ticks under it.
    display.SetEnabled(TSwitch::Timer1, false);
    display.SetEnabled(TSwitch::Timer2, false);
    display.SetEnabled(TSwitch::New1, true);
    if (s.score > s.hiScore)  // an equal score is not a new best
        s.hiScore = s.score;
    display.SetCaption(TStatusItem::N02, std::to_string(s.hiScore));
    display.ShowMessage(EndOfGameMessage(s.score));
}

}  // namespace

std::u16string EndOfGameMessage(std::int32_t score)
{
    std::u16string text(kMessageBeforeScore);
    for (char c : std::to_string(score))
        text.push_back(static_cast<char16_t>(c));
    return text;
}

void StartGame(TGameState &state, TDisplayEffects &display)
{
    display.SetEnabled(TSwitch::New1, false);
    ResetGame(state);
    display.SetCaption(TStatusItem::N03, "30");
    display.SetCaption(TStatusItem::N01, "0");
    display.SetEnabled(TSwitch::Timer1, true);  // frames before seconds
    display.SetEnabled(TSwitch::Timer2, true);
}

void TickSecond(TGameState &state, TDisplayEffects &display)
{
    --state.timeLeft;
    display.SetCaption(TStatusItem::N03, std::to_string(state.timeLeft));
    if (state.timeLeft >= 1)
        return;
    endGame(state, display);
}
