#include "midend/WholeScale.h"

#include <cstddef>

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
