// Filled shapes on plain pixels. Catches a disk that misses the columns
// and rows of its box or spills past them, a lopsided disk, a triangle that
// loses a vertex or a pixel of its outline, shapes that change as they
// move, and clipping that draws a different picture near an edge.
#include "game/GameState.h"
#include "game/ShipOutline.h"
#include "midend/Raster.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kNone = 0, kPen = 1, kBrush = 2;

struct TBuffer {
    TBuffer(int w, int h) : width(w), height(h), bits(static_cast<std::size_t>(w * h), kNone) {}
    TPixels Pixels() { return {bits.data(), width, height, width}; }
    std::uint32_t At(int x, int y) const { return bits[static_cast<std::size_t>(y * width + x)]; }
    bool Inked(int x, int y) const { return At(x, y) != kNone; }
    int width, height;
    std::vector<std::uint32_t> bits;
};

TEST(RasterDisk, FillsEveryColumnAndRowOfItsBoxAndNothingOutside)
{
    TBuffer b(40, 40);
    DrawEllipse(b.Pixels(), {10, 12, 26, 28}, kPen, kBrush);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            if (x < 10 || x >= 26 || y < 12 || y >= 28) {
                EXPECT_FALSE(b.Inked(x, y)) << x << "," << y;
            }
    for (int i = 0; i < 16; ++i) {
        bool column = false, row = false;
        for (int j = 0; j < 16; ++j) {
            column = column || b.Inked(10 + i, 12 + j);
            row = row || b.Inked(10 + j, 12 + i);
        }
        EXPECT_TRUE(column) << "column " << 10 + i;
        EXPECT_TRUE(row) << "row " << 12 + i;
    }
}

TEST(RasterDisk, IsSymmetricAndEachRowIsOneRun)
{
    TBuffer b(16, 16);
    DrawEllipse(b.Pixels(), {0, 0, 16, 16}, kPen, kBrush);
    int lastWidth = 0;
    for (int y = 0; y < 16; ++y) {
        int first = -1, last = -1, count = 0;
        for (int x = 0; x < 16; ++x) {
            EXPECT_EQ(b.Inked(x, y), b.Inked(15 - x, y)) << x << "," << y;
            EXPECT_EQ(b.Inked(x, y), b.Inked(x, 15 - y)) << x << "," << y;
            EXPECT_EQ(b.Inked(x, y), b.Inked(y, x)) << "a circle: " << x << "," << y;
            if (b.Inked(x, y)) {
                first = first < 0 ? x : first;
                last = x;
                ++count;
            }
        }
        EXPECT_EQ(count, last - first + 1) << "row " << y << " has a gap";
        if (y < 8) {
            EXPECT_GE(count, lastWidth) << "rows widen towards the middle";
        }
        lastWidth = count;
    }
}

TEST(RasterDisk, OutlineInThePenInsideInTheBrush)
{
    TBuffer b(16, 16);
    DrawEllipse(b.Pixels(), {0, 0, 16, 16}, kPen, kBrush);
    EXPECT_EQ(b.At(0, 8), kPen);
    EXPECT_EQ(b.At(15, 7), kPen);
    EXPECT_EQ(b.At(8, 0), kPen);
    EXPECT_EQ(b.At(8, 8), kBrush);
    EXPECT_EQ(b.At(1, 8), kBrush);
}

TEST(RasterPolygon, ARectangleTakesItsRightAndBottomEdgesFromThePen)
{
    TBuffer b(20, 20);
    const std::array<TPoint, 4> square{{{2, 3}, {12, 3}, {12, 13}, {2, 13}}};
    DrawPolygon(b.Pixels(), square, kPen, kBrush);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= 2 && x <= 12 && y >= 3 && y <= 13;
            const bool edge = x == 2 || x == 12 || y == 3 || y == 13;
            EXPECT_EQ(b.At(x, y), inside ? (edge ? kPen : kBrush) : kNone) << x << "," << y;
        }
}

// The ship at every heading: each vertex inked, nothing outside the box of
// its vertices, the same pixels wherever it is, and the same pixels inside
// the picture when part of it is clipped away.
class RasterShip : public ::testing::TestWithParam<int> {
protected:
    static TBuffer draw(int width, int height, int cx, int cy, int heading)
    {
        TBuffer b(width, height);
        DrawPolygon(b.Pixels(), ShipVertices(MakeSinTable(), cx, cy, heading), kPen, kBrush);
        return b;
    }
};

TEST_P(RasterShip, InksItsVerticesAndStaysInTheirBox)
{
    const TBuffer b = draw(64, 64, 32, 32, GetParam());
    const TTriangle t = ShipVertices(MakeSinTable(), 32, 32, GetParam());
    for (const TPoint &p : t)
        EXPECT_EQ(b.At(p.x, p.y), kPen) << p.x << "," << p.y;
    const TRect box = PolygonBounds(t);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (x < box.left || x >= box.right || y < box.top || y >= box.bottom) {
                EXPECT_FALSE(b.Inked(x, y)) << x << "," << y;
            }
    EXPECT_EQ(b.At(32, 32), kBrush) << "the centre is filled";
}

TEST_P(RasterShip, MovesWithoutChangingShape)
{
    const TBuffer a = draw(64, 64, 20, 24, GetParam());
    const TBuffer b = draw(64, 64, 41, 37, GetParam());
    for (int y = 0; y + 13 < 64; ++y)
        for (int x = 0; x + 21 < 64; ++x)
            ASSERT_EQ(a.At(x, y), b.At(x + 21, y + 13)) << x << "," << y;
}

TEST_P(RasterShip, ClippingKeepsThePixelsInside)
{
    // The same ship across the corner of a small picture and inside a big
    // one shifted by (20, 20).
    const TBuffer clipped = draw(30, 30, 3, 5, GetParam());
    const TBuffer whole = draw(70, 70, 23, 25, GetParam());
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(clipped.At(x, y), whole.At(x + 20, y + 20)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(EveryHeading, RasterShip, ::testing::Range(0, kHeadings));

TEST(RasterBox, FillsRightAndBottomExclusiveAndClips)
{
    TBuffer b(10, 10);
    FillBox(b.Pixels(), {-5, 8, 3, 20}, kBrush);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(b.Inked(x, y), x < 3 && y >= 8) << x << "," << y;
}

}  // namespace
