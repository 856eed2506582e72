#include "midend/Raster.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void put(TPixels to, int x, int y, std::uint32_t pixel)
{
    if (x >= 0 && y >= 0 && x < to.width && y < to.height)
        to.bits[y * to.stride + x] = pixel;
}

void span(TPixels to, int y, int left, int right, std::uint32_t pixel)
{
    // [left, right), clipped.
    if (y < 0 || y >= to.height)
        return;
    left = std::max(left, 0);
    right = std::min(right, to.width);
    std::uint32_t *row = to.bits + y * to.stride;
    for (int x = left; x < right; ++x)
        row[x] = pixel;
}

// Ceiling of num / den for den > 0, exact in integers.
std::int64_t ceilDiv(std::int64_t num, std::int64_t den)
{
    return num >= 0 ? (num + den - 1) / den : -((-num) / den);
}

// One side of an outline: every pixel from `from` up to, not including,
// `to`, stepping along the longer axis and rounding the other to the
// nearest pixel; an exact half rounds towards the smaller coordinate.
void line(TPixels pixels, TPoint from, TPoint to, std::uint32_t pen)
{
    const std::int64_t dx = to.x - from.x, dy = to.y - from.y;
    const std::int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
    for (std::int64_t i = 0; i < steps; ++i) {
        // Position along the line at step i: from + i * (dx, dy) / steps.
        const auto along = [&](std::int64_t start, std::int64_t d) {
            return static_cast<int>(start + ceilDiv(2 * i * d - steps, 2 * steps));
        };
        put(pixels, along(from.x, dx), along(from.y, dy), pen);
    }
}

}  // namespace

void FillBox(TPixels to, const TRect &box, std::uint32_t pixel)
{
    // The first row pixel by pixel, the others copied from it in blocks:
    // a whole field is 400 block copies, not 240,000 stores, which a
    // browser's first, unoptimised run of this code takes some 20 ms over.
    const int top = std::max(box.top, 0), bottom = std::min(box.bottom, to.height);
    const int left = std::max(box.left, 0), right = std::min(box.right, to.width);
    if (top >= bottom || left >= right)
        return;
    span(to, top, left, right, pixel);
    const std::uint32_t *first = to.bits + top * to.stride + left;
    for (int y = top + 1; y < bottom; ++y)
        std::memcpy(to.bits + y * to.stride + left, first,
                    static_cast<std::size_t>(right - left) * sizeof *first);
}

void DrawEllipse(TPixels to, const TRect &box, std::uint32_t pen, std::uint32_t brush)
{
    // GDI's ellipse: the outline walks a quarter of the ellipse from the
    // middle of the box's side to the middle of its top with an integer
    // error term, a step in x, in y or in both at a time (the midpoint
    // method in the form that takes the box's own width and height, so even
    // sizes come out symmetric), and is mirrored into the other three
    // quarters; the brush takes each row between its outermost outline
    // pixels. A step in x is judged on the error before the step in y, which
    // is what keeps a pixel at each shoulder where GDI keeps one.
    const std::int64_t w = box.right - box.left, h = box.bottom - box.top;
    if (w <= 0 || h <= 0)
        return;
    const std::int64_t a = w - 1, b = h - 1, oddB = b & 1;  // corner to corner
    int left = box.left, right = box.right - 1;
    int below = box.top + static_cast<int>((b + 1) / 2), above = below - static_cast<int>(oddB);
    std::int64_t dx = 4 * (1 - a) * b * b, dy = 4 * (oddB + 1) * a * a;
    std::int64_t err = dx + dy + oddB * a * a;
    const std::int64_t stepX = 8 * b * b, stepY = 8 * a * a;

    std::vector<TPoint> outline;
    const auto mirrored = [&](int l, int r, int lower, int upper) {
        outline.insert(outline.end(), {{r, lower}, {l, lower}, {l, upper}, {r, upper}});
    };
    do {
        mirrored(left, right, below, above);
        const std::int64_t twice = 2 * err;
        if (twice <= dy) {
            ++below;
            --above;
            err += dy += stepY;
        }
        if (twice >= dx) {
            ++left;
            --right;
            err += dx += stepX;
        }
    } while (left <= right);
    // A box only a pixel or two wide runs out of columns before it reaches
    // its top and bottom rows: the tips go straight up and down.
    while (below - above < b)
        mirrored(left - 1, right + 1, below++, above--);

    std::vector<int> first(static_cast<std::size_t>(h), box.right);
    std::vector<int> last(static_cast<std::size_t>(h), box.left - 1);
    for (const TPoint &p : outline) {
        const auto row = static_cast<std::size_t>(p.y - box.top);
        first[row] = std::min(first[row], p.x);
        last[row] = std::max(last[row], p.x);
    }
    for (std::int64_t row = 0; row < h; ++row)
        span(to, box.top + static_cast<int>(row), first[row] + 1, last[row], brush);
    for (const TPoint &p : outline)
        put(to, p.x, p.y, pen);
}

void DrawPolygon(TPixels to, std::span<const TPoint> points, std::uint32_t pen,
                 std::uint32_t brush)
{
    const std::size_t n = points.size();
    if (n == 0)
        return;
    // Fill: on each row y, the sides that cross it (top end included,
    // bottom end excluded), and between each pair of crossings the pixels
    // from the first whose corner lies at or right of the left crossing up
    // to, not including, the right one.
    const auto [low, high] = std::minmax_element(
        points.begin(), points.end(), [](TPoint a, TPoint b) { return a.y < b.y; });
    std::vector<std::int64_t> crossings;
    for (int y = std::max(low->y, 0); y < std::min(high->y, to.height); ++y) {
        crossings.clear();
        for (std::size_t i = 0; i < n; ++i) {
            TPoint a = points[i], b = points[(i + 1) % n];
            if (a.y == b.y)
                continue;
            if (a.y > b.y)
                std::swap(a, b);
            if (y < a.y || y >= b.y)
                continue;
            // x = a.x + (y - a.y) (b.x - a.x) / (b.y - a.y), as a ceiling.
            const std::int64_t den = b.y - a.y;
            const std::int64_t num = std::int64_t{a.x} * den + std::int64_t{y - a.y} * (b.x - a.x);
            crossings.push_back(ceilDiv(num, den));
        }
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            const auto left = std::clamp<std::int64_t>(crossings[i], -1, to.width + 1);
            const auto right = std::clamp<std::int64_t>(crossings[i + 1], -1, to.width + 1);
            span(to, y, static_cast<int>(left), static_cast<int>(right), brush);
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        line(to, points[i], points[(i + 1) % n], pen);
}

TRect EllipseBounds(const TRect &box)
{
    return box;
}

TRect PolygonBounds(std::span<const TPoint> points)
{
    if (points.empty())
        return {0, 0, 0, 0};
    TRect r{points[0].x, points[0].y, points[0].x + 1, points[0].y + 1};
    for (const TPoint &p : points) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x + 1);
        r.bottom = std::max(r.bottom, p.y + 1);
    }
    return r;
}
