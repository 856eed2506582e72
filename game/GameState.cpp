#include "game/GameState.h"

#include "game/GameClock.h"
#include "game/Playfield.h"
#include "game/RandomSource.h"

#include <chrono>
#include <cmath>

static_assert(std::numeric_limits<long double>::digits >= 64,
              "the heading table is computed with a 64-bit significand");

TSinTable MakeSinTable()
{
    // Degrees to radians in extended precision, step by step: converting the
    // angle, pi and 1/180 any less precisely moves entries such as 4*sin 30
    // off 2.0 and changes the ship's outline.
    constexpr long double pi = 3.14159265358979323846264338327950288L;
    constexpr long double oneOver180 = 1.0L / 180.0L;
    TSinTable table{};
    for (int i = 0; i < kSinTableSize; ++i) {
        const long double angle = static_cast<long double>(15 * i) * pi * oneOver180;
        table[i] = static_cast<float>(std::sin(angle) * 4.0L);
    }
    return table;
}

void InitGame(TGameState &state, TRandomSource &random)
{
    state.sinTable = MakeSinTable();
    state.hiScore = 0;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    random.Seed(static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

void ResetGame(TGameState &state)
{
    state.targetX = 0;
    state.targetY = 0;
    state.shipX = kStartX;
    state.shipY = kStartY;
    state.velX = 0.0f;
    state.velY = 0.0f;
    state.heading = kStartHeading;
    state.turn = tuNone;
    state.thrustOff = true;
    state.score = 0;
    state.timeLeft = kGameSeconds;
}
