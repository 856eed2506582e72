// Starting a game, counting it down once a second, and ending it.
#pragma once

#include <cstdint>
#include <string>

struct TGameState;
class TDisplayEffects;

constexpr std::int32_t kGameSeconds = 30;

// The two beats everything runs on: a frame, and one step of the countdown.
constexpr int kFrameIntervalMs = 30;
constexpr int kSecondIntervalMs = 1000;

void StartGame(TGameState &state, TDisplayEffects &display);
void TickSecond(TGameState &state, TDisplayEffects &display);

// "時間切れ～", two carriage returns, then "Your Score:" and the score.
std::u16string EndOfGameMessage(std::int32_t score);
