// How the playfield meets a screen with more pixels than the game has: each
// game pixel becomes an N x N block of screen pixels, N the screen's scale
// rounded to a whole number and at least 1. A fractional scale would make
// neighbouring pixels unequal and the ship shimmer as it moves.
#pragma once

#include "midend/Canvas.h"
#include "midend/Raster.h"

#include <algorithm>
#include <cmath>
#include <functional>

inline int WholeScale(double devicePixelRatio)
{
    return std::max(1, static_cast<int>(std::lround(devicePixelRatio)));
}

// Where the window may grow to fill the screen (the browser's page): the
// largest whole scale at which the field, n x n screen pixels a game pixel,
// and the bar above it fit in room.width x room.height screen pixels. The
// bar is as wide as the field and may wrap when that is narrow, so its
// height in screen pixels is asked for at each width tried. Never below 1:
// a window that cannot fit at all is shown whole, to scroll.
struct TRoom {
    int width = 0;
    int height = 0;
};
int FittingScale(TRoom room, int fieldWidth, int fieldHeight,
                 const std::function<int(int width)> &barHeight);

// The screen pixels that show a box of game pixels at scale n.
constexpr TRect ScaledBox(const TRect &box, int n)
{
    return {box.left * n, box.top * n, box.right * n, box.bottom * n};
}

// For front ends that scale the picture themselves: each pixel of `box` in
// `from` becomes its n x n block in `to`, which holds ScaledBox(box, n).
void ScaleBlocks(TPixels from, const TRect &box, int n, TPixels to);
