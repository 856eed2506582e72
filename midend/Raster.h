// Filled shapes on a plain array of 32-bit pixels, for the front ends whose
// own drawing would blend edges or place them otherwise (Qt's raster engine,
// a browser's canvas): pixel for pixel what the frame looks like on Windows.
//
// The rules follow GDI's: a pixel is a unit square named by its top-left
// corner; a polygon's fill takes the pixels whose corner point lies inside
// it, left and top edges included, right and bottom excluded; a one-pixel
// pen then draws the outline over the fill, each side a Bresenham line from
// its first point up to, not including, its last. An ellipse is GDI's
// stepped outline through the box's edge pixels, filled between.
#pragma once

#include "midend/Canvas.h"

#include <cstddef>
#include <cstdint>
#include <span>

struct TPixels {
    std::uint32_t *bits;
    int width;
    int height;
    std::ptrdiff_t stride;  // in pixels
};

// Every pixel of the box, clipped to the picture.
void FillBox(TPixels to, const TRect &box, std::uint32_t pixel);

// The ellipse inscribed in the box, filled with `brush` and outlined with
// `pen`; it touches every column and row of the box, and no pixel outside.
// Pixel for pixel GDI's for every box 6 to 40 pixels wide and 1 to 40 high (the
// target's is 16 x 16); only boxes five or fewer pixels wide and much taller
// than that end their tips otherwise.
void DrawEllipse(TPixels to, const TRect &box, std::uint32_t pen, std::uint32_t brush);

// The polygon closed from the last point back to the first, filled with
// `brush` (alternate rule) and outlined with `pen`.
void DrawPolygon(TPixels to, std::span<const TPoint> points, std::uint32_t pen,
                 std::uint32_t brush);

// The box of pixels a shape can touch.
TRect EllipseBounds(const TRect &box);
TRect PolygonBounds(std::span<const TPoint> points);
