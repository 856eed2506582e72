#include "midend/WholeScale.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

void ScaleBlocks(TPixels from, const TRect &box, int n, TPixels to)
{
    for (int y = box.top; y < box.bottom; ++y) {
        const std::uint32_t *source = from.bits + y * from.stride;
        std::uint32_t *first = to.bits + static_cast<std::ptrdiff_t>(y) * n * to.stride;
        std::uint32_t *out = first + static_cast<std::ptrdiff_t>(box.left) * n;
        for (int x = box.left; x < box.right; ++x)
            out = std::fill_n(out, n, source[x]);
        // The block's other rows repeat its first.
        const std::uint32_t *row = first + static_cast<std::ptrdiff_t>(box.left) * n;
        const auto count = static_cast<std::ptrdiff_t>(box.right - box.left) * n;
        for (int i = 1; i < n; ++i)
            std::copy_n(row, count, first + i * to.stride + static_cast<std::ptrdiff_t>(box.left) * n);
    }
}

namespace {

// A screen pixel's span starts at `start`, in units of which it holds
// `from` and a picture pixel `to` (to >= from, as the screen has the more
// pixels): the share of it, out of 256, that `first`, the picture pixel
// under its start, covers. The rest is the next one's.
int share(std::int64_t start, int first, int from, int to)
{
    const std::int64_t edge = static_cast<std::int64_t>(first + 1) * to;
    const int covered = static_cast<int>(std::min<std::int64_t>(edge - start, from));
    return (covered * 256 + from / 2) / from;
}

// a's share of 256 and b's the rest, channel by channel, rounded: two
// channels at a time, each in 16 bits of its own, where the sum of the
// two shares of it never carries into the next.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, int share)
{
    if (share >= 256)
        return a;
    const auto s = static_cast<std::uint32_t>(share);
    const auto half = [&](std::uint32_t x, std::uint32_t y) {
        return ((x & 0xFF00FFu) * s + (y & 0xFF00FFu) * (256 - s) + 0x800080u) >> 8 & 0xFF00FFu;
    };
    return half(a, b) | half(a >> 8, b >> 8) << 8;
}

}  // namespace

TRect CoveredBox(const TRect &box, int fromWidth, int fromHeight, int toWidth, int toHeight)
{
    // Screen pixel x shows picture pixel i where their spans overlap.
    const auto first = [](int i, int from, int to) {
        return static_cast<int>(static_cast<std::int64_t>(i) * to / from);
    };
    const auto past = [](int i, int from, int to) {
        return static_cast<int>((static_cast<std::int64_t>(i) * to + from - 1) / from);
    };
    return {first(box.left, fromWidth, toWidth), first(box.top, fromHeight, toHeight),
            past(box.right, fromWidth, toWidth), past(box.bottom, fromHeight, toHeight)};
}

void ScaleByArea(TPixels from, const TRect &box, TPixels to)
{
    const TRect shown = CoveredBox(box, from.width, from.height, to.width, to.height);
    const auto at = [&](int x, int y) {
        // A share of the whole leaves the next pixel out, which may be past
        // the picture's edge.
        return from.bits[std::min(y, from.height - 1) * from.stride + std::min(x, from.width - 1)];
    };
    const std::uint32_t *whole = nullptr;  // the last row that lay wholly on one picture row
    int wholeRow = -1;
    for (int y = shown.top; y < shown.bottom; ++y) {
        const std::int64_t top = static_cast<std::int64_t>(y) * from.height;
        const int row = static_cast<int>(top / to.height);
        const int down = share(top, row, from.height, to.height);
        std::uint32_t *out = to.bits + y * to.stride + shown.left;
        // Most rows lie wholly on the same picture row as the one above.
        if (down >= 256 && row == wholeRow) {
            std::copy_n(whole, shown.right - shown.left, out);
            continue;
        }
        if (down >= 256) {
            whole = out;
            wholeRow = row;
        }
        // Along the row, each screen pixel starts `from.width` units on,
        // so at most one picture pixel further.
        std::int64_t start = static_cast<std::int64_t>(shown.left) * from.width;
        int column = static_cast<int>(start / to.width);
        for (int x = shown.left; x < shown.right; ++x, start += from.width) {
            if (start >= static_cast<std::int64_t>(column + 1) * to.width)
                ++column;
            const int across = share(start, column, from.width, to.width);
            const std::uint32_t upper = mix(at(column, row), at(column + 1, row), across);
            const std::uint32_t lower =
                down >= 256 ? upper : mix(at(column, row + 1), at(column + 1, row + 1), across);
            *out++ = mix(upper, lower, down);
        }
    }
}
