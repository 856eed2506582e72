// How the playfield meets a screen with more pixels than the game has: each
// game pixel becomes an N x N block of screen pixels, N the screen's scale
// rounded to a whole number and at least 1. A fractional scale would make
// neighbouring pixels unequal and the ship shimmer as it moves.
#pragma once

#include <algorithm>
#include <cmath>

inline int WholeScale(double devicePixelRatio)
{
    return std::max(1, static_cast<int>(std::lround(devicePixelRatio)));
}
