// How the playfield meets a screen with more pixels than the game has: each
// game pixel becomes an N x N block of screen pixels, N the screen's scale
// rounded to a whole number and at least 1. A fractional scale would make
// neighbouring pixels unequal and the ship shimmer as it moves.
#pragma once

#include "midend/Canvas.h"
#include "midend/Raster.h"

#include <algorithm>
#include <cmath>

inline int WholeScale(double devicePixelRatio)
{
    return std::max(1, static_cast<int>(std::lround(devicePixelRatio)));
}

// The screen pixels that show a box of game pixels at scale n.
constexpr TRect ScaledBox(const TRect &box, int n)
{
    return {box.left * n, box.top * n, box.right * n, box.bottom * n};
}

// For front ends that scale the picture themselves: each pixel of `box` in
// `from` becomes its n x n block in `to`, which holds ScaledBox(box, n).
void ScaleBlocks(TPixels from, const TRect &box, int n, TPixels to);

// For a field shown larger than the picture by a scale no whole number
// fits: the screen pixels of a `to` of toWidth x toHeight that show any
// pixel of `box` of a picture of fromWidth x fromHeight.
TRect CoveredBox(const TRect &box, int fromWidth, int fromHeight, int toWidth, int toHeight);

// Draws `box` of `from` into `to`, at least as large across and down, on
// the screen's own pixels: each pixel of `to` is the mix of the picture
// pixels under it, by the share of it each covers. A picture pixel keeps its
// own colour on every screen pixel it covers whole, and only the one screen
// pixel across each of its edges is mixed, so edges stay firm and no picture
// pixel looks wider than another. Writes CoveredBox(box, ...) of `to`.
void ScaleByArea(TPixels from, const TRect &box, TPixels to);
