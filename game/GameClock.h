// Starting a game, counting it down once a second, and ending it.
#pragma once

#include <cstdint>
#include <string>

struct TGameState;
class TDisplayEffects;

constexpr std::int32_t kGameSeconds = 30;

void StartGame(TGameState &state, TDisplayEffects &display);
void TickSecond(TGameState &state, TDisplayEffects &display);

// "時間切れ～", two carriage returns, then "Your Score:" and the score.
std::u16string EndOfGameMessage(std::int32_t score);
