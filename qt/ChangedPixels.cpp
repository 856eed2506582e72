/*
 * Each row is compared in blocks, and differing blocks are copied at once and marked as bits in a
 * mask. While the mask stays the same, the current band grows; when it changes, closeBand turns
 * the finished band into rectangles.
 */
#include "qt/ChangedPixels.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Columns are compared in blocks this wide: fine enough that the ship and the
// target on the same rows stay apart, coarse enough to keep the region small.
constexpr int kColumnBlock = 8;

using TBlockMask = std::vector<std::uint64_t>;

}  // namespace

QRegion CopyChangedPixels(QImage &dest, const QImage &source, const QRegion &within)
{
    const int width = source.width();
    const int blocks = (width + kColumnBlock - 1) / kColumnBlock;
    TBlockMask band((blocks + 63) / 64), row(band.size());
    const QRect rows = within.boundingRect() & source.rect();
    int bandTop = rows.top();
    std::vector<QRect> rects;

    const auto closeBand = [&](int bottom) {
        for (int b = 0; b < blocks;) {
            if (!(band[b / 64] >> (b % 64) & 1)) {
                ++b;
                continue;
            }
            const int first = b;
            while (b < blocks && (band[b / 64] >> (b % 64) & 1))
                ++b;
            // The last block may be cut short: at width 300, block 37 starts at 296 and its run
            // ends at 300, not 304.
            const int right = std::min(b * kColumnBlock, width);
            rects.emplace_back(first * kColumnBlock, bandTop, right - first * kColumnBlock,
                               bottom - bandTop);
        }
    };

    for (int y = rows.top(); y <= rows.bottom(); ++y) {
        const auto *s = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        auto *d = reinterpret_cast<QRgb *>(dest.scanLine(y));
        std::fill(row.begin(), row.end(), 0);
        for (const QRect &span : within) {
            if (y < span.top() || y > span.bottom())
                continue;
            // Spans widen to whole blocks: columns 10 to 20 compare 8 to 23. The extra pixels are
            // equal already, so they add no change.
            const int from = std::max(span.left(), 0) / kColumnBlock;
            const int to = std::min(span.right(), width - 1) / kColumnBlock;
            for (int b = from; b <= to; ++b) {
                const int x = b * kColumnBlock;
                const int n = std::min(kColumnBlock, width - x);
                // A few pixels at a time: a plain loop beats a call to memcmp.
                bool same = true;
                for (int i = 0; i < n; ++i)
                    same &= s[x + i] == d[x + i];
                if (!same) {
                    // Bits are only added within a row: a second span in the same block finds it
                    // already copied and equal, and must not clear its mark.
                    row[b / 64] |= std::uint64_t{1} << (b % 64);
                    std::copy_n(s + x, n, d + x);
                }
            }
        }
        // The mask starts empty, so unchanged rows at the top yield no rectangles.
        if (row != band) {
            closeBand(y);
            band.swap(row);
            bandTop = y;
        }
    }
    // The last band has no following row to close it.
    closeBand(rows.bottom() + 1);

    QRegion changed;
    // setRects needs rectangles sorted by row, then column, without overlap, which is the order
    // closeBand adds them.
    if (!rects.empty())
        changed.setRects(rects.data(), static_cast<int>(rects.size()));
    return changed;
}
