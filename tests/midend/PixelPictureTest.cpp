// Pictures on plain pixels, for front ends that put pixels on the screen
// themselves. Catches a frame that differs from the shapes drawn afresh
// (a clear that skips pixels it should have written, a copy that misses a
// box), and a changed box that leaves out a pixel the screen must be told
// about; and blocks of a scaled picture that are not whole or spill over.
#include "game/FrameStep.h"
#include "game/GameState.h"
#include "game/Playfield.h"
#include "game/ShipOutline.h"
#include "midend/FrameDrawing.h"
#include "midend/PixelPicture.h"
#include "midend/Raster.h"
#include "midend/WholeScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using TBits = std::vector<std::uint32_t>;

TBits bitsOf(TPixelPicture &p)
{
    const TPixels px = p.Pixels();
    return TBits(px.bits, px.bits + static_cast<std::ptrdiff_t>(px.width) * px.height);
}

// The frame drawn the plain way: every pixel written afresh.
TBits drawnAfresh(const TGameState &s, TFrameResult shown)
{
    TBits bits(static_cast<std::size_t>(kFieldWidth * kFieldHeight));
    const TPixels px{bits.data(), kFieldWidth, kFieldHeight, kFieldWidth};
    FillBox(px, {0, 0, kFieldWidth, kFieldHeight}, RgbaPixel(clBlack));
    const int tx = shown.shownTargetX, ty = shown.shownTargetY;
    DrawEllipse(px, {tx - 8, ty - 8, tx + 8, ty + 8}, RgbaPixel(clRed), RgbaPixel(clRed));
    const auto ship = [&](int cx, int cy) {
        const TTriangle t = ShipVertices(s.sinTable, cx, cy, s.heading);
        DrawPolygon(px, t, RgbaPixel(clAqua), RgbaPixel(clAqua));
    };
    ship(s.shipX, s.shipY);
    if (s.shipX > 584)
        ship(s.shipX - kFieldWidth, s.shipY);
    if (s.shipY > 384)
        ship(s.shipX, s.shipY - kFieldHeight);
    return bits;
}

bool inside(const TRect &r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Frames of a ship flying about, to every edge and corner, and its target
// moving from frame to frame.
TEST(PixelPicture, EveryFrameIsTheShapesDrawnAfreshAndItsChangedBoxHoldsEveryChange)
{
    TGameState s{};
    s.sinTable = MakeSinTable();
    TPixelPicture bg(kFieldWidth, kFieldHeight, RgbaPixel), fg(kFieldWidth, kFieldHeight, RgbaPixel);
    std::mt19937 random(7);
    TBits before;
    for (int frame = 0; frame < 400; ++frame) {
        s.shipX = kShipMinX + static_cast<int>(random() % (kShipMaxX - kShipMinX + 1));
        s.shipY = kShipMinY + static_cast<int>(random() % (kShipMaxY - kShipMinY + 1));
        s.heading = static_cast<int>(random() % kHeadings);
        const TFrameResult shown{static_cast<std::uint16_t>(36 + random() % 552),
                                 static_cast<std::uint16_t>(36 + random() % 352)};
        DrawFrame(s, shown, bg, fg);
        const TBits now = bitsOf(fg);
        ASSERT_EQ(now, drawnAfresh(s, shown)) << "frame " << frame;
        const TRect changed = fg.TakeChanged();
        if (before.empty()) {
            EXPECT_EQ(changed, fg.Whole());
        } else {
            for (int y = 0; y < kFieldHeight; ++y) {
                for (int x = 0; x < kFieldWidth; ++x) {
                    const auto i = static_cast<std::size_t>(y * kFieldWidth + x);
                    if (now[i] != before[i]) {
                        ASSERT_TRUE(inside(changed, x, y))
                            << "frame " << frame << " at " << x << "," << y;
                    }
                }
            }
        }
        EXPECT_TRUE(IsEmpty(fg.TakeChanged()));
        before = now;
    }
}

// The box of the pixels that differ, or an empty box.
TRect differing(const TBits &a, const TBits &b)
{
    TRect box{};
    for (int y = 0; y < kFieldHeight; ++y)
        for (int x = 0; x < kFieldWidth; ++x)
            if (a[static_cast<std::size_t>(y * kFieldWidth + x)]
                != b[static_cast<std::size_t>(y * kFieldWidth + x)])
                box = Union(box, {x, y, x + 1, y + 1});
    return box;
}

// A ship drifting far from its target, as between two steps: the changed
// box is the ship's old place and its new one, not the target's too; and a
// frame that changes nothing still has a box, so that every frame reaches
// the screen, but not one over all it drew.
TEST(PixelPicture, AFrameChangesOnlyThePixelsThatDifferAndAStillOneStillHasABox)
{
    TGameState s{};
    s.sinTable = MakeSinTable();
    s.heading = 0;
    TPixelPicture bg(kFieldWidth, kFieldHeight, RgbaPixel), fg(kFieldWidth, kFieldHeight, RgbaPixel);
    const TFrameResult target{60, 60};
    s.shipX = 450;
    s.shipY = 300;
    DrawFrame(s, target, bg, fg);
    fg.TakeChanged();
    for (const int y : {294, 288, 281}) {
        const TBits before = bitsOf(fg);
        s.shipY = y;
        DrawFrame(s, target, bg, fg);
        const TRect changed = fg.TakeChanged();
        EXPECT_EQ(changed, differing(before, bitsOf(fg))) << "ship at y " << y;
        EXPECT_GT(changed.top, 100) << "the target's box was shown again at y " << y;
    }
    DrawFrame(s, target, bg, fg);
    const TRect still = fg.TakeChanged();
    EXPECT_FALSE(IsEmpty(still)) << "a still frame told the screen nothing";
    EXPECT_FALSE(inside(still, 60, 60) && inside(still, 450, 281))
        << "a still frame told the screen of its whole drawn box";
}

TEST(PixelPicture, IsWhiteUntilDrawnAndAStillFrameChangesOnlyWhereItDraws)
{
    TPixelPicture p(8, 6, RgbaPixel);
    EXPECT_FALSE(p.HasPicture());
    p.Canvas();
    EXPECT_TRUE(p.HasPicture());
    for (std::uint32_t pixel : bitsOf(p))
        EXPECT_EQ(pixel, RgbaPixel(0xFFFFFF));
    EXPECT_EQ(p.TakeChanged(), p.Whole());

    TCanvas &c = p.Canvas();
    c.SetBrushColor(clBlack);
    c.FillRect(c.ClipRect());
    p.TakeChanged();
    c.SetPenColor(clRed);
    c.SetBrushColor(clRed);
    c.Ellipse(2, 1, 5, 4);
    EXPECT_EQ(p.TakeChanged(), (TRect{2, 1, 5, 4}));
    c.SetBrushColor(clBlack);
    c.FillRect(c.ClipRect());
    EXPECT_EQ(p.TakeChanged(), (TRect{2, 1, 5, 4})) << "a clear writes only what was drawn";
}

// Readying the memory ahead makes no picture and no change; the picture
// made afterwards is the same new white one, whole, as without it.
TEST(PixelPicture, ReadiedAheadIsStillNoPictureUntilItsCanvasIsAskedFor)
{
    TPixelPicture p(8, 6, RgbaPixel);
    p.Prepare();
    EXPECT_FALSE(p.HasPicture());
    EXPECT_TRUE(IsEmpty(p.TakeChanged()));

    p.Canvas();
    EXPECT_TRUE(p.HasPicture());
    EXPECT_EQ(p.TakeChanged(), p.Whole());
    for (std::uint32_t pixel : bitsOf(p))
        EXPECT_EQ(pixel, RgbaPixel(0xFFFFFF));

    // Once drawn in, readying again leaves the picture as it is.
    TCanvas &c = p.Canvas();
    c.SetBrushColor(clBlack);
    c.FillRect(c.ClipRect());
    p.Prepare();
    for (std::uint32_t pixel : bitsOf(p))
        EXPECT_EQ(pixel, RgbaPixel(clBlack));
}

struct TScaleCase {
    const char *name;
    int n;
    TRect box;
};

class ScaleBlocksTest : public ::testing::TestWithParam<TScaleCase> {};

TEST_P(ScaleBlocksTest, MakesEachPixelOfTheBoxAWholeBlockAndTouchesNothingElse)
{
    const auto [name, n, box] = GetParam();
    constexpr int w = 7, h = 5;
    TBits from(w * h);
    for (std::size_t i = 0; i < from.size(); ++i)
        from[i] = 0x01000000u * static_cast<std::uint32_t>(i + 1);
    constexpr std::uint32_t untouched = 0xDEADBEEF;
    TBits to(static_cast<std::size_t>(w * n * h * n), untouched);
    ScaleBlocks({from.data(), w, h, w}, box, n, {to.data(), w * n, h * n, w * n});
    const TRect scaled = ScaledBox(box, n);
    for (int y = 0; y < h * n; ++y)
        for (int x = 0; x < w * n; ++x) {
            const std::uint32_t got = to[static_cast<std::size_t>(y * w * n + x)];
            if (inside(scaled, x, y))
                EXPECT_EQ(got, from[static_cast<std::size_t>((y / n) * w + x / n)]) << x << "," << y;
            else
                EXPECT_EQ(got, untouched) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(
    WholeScale, ScaleBlocksTest,
    ::testing::Values(TScaleCase{"one_to_one", 1, {1, 1, 4, 3}},
                      TScaleCase{"doubled_corner", 2, {0, 0, 2, 2}},
                      TScaleCase{"doubled_whole", 2, {0, 0, 7, 5}},
                      TScaleCase{"tripled_inner_box", 3, {2, 1, 6, 4}}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace

struct TAreaCase {
    const char *name;
    int toWidth;
    int toHeight;
    TRect box;
};

// Channel `shift` of the screen pixel (x, y) as the share of its area each
// picture pixel covers, worked out on the spans themselves.
double coveredChannel(const TBits &from, int w, int h, int toW, int toH, int x, int y, int shift)
{
    const auto overlap = [](double a0, double a1, double b0, double b1) {
        return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
    };
    double sum = 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const double area = overlap(x * double(w) / toW, (x + 1) * double(w) / toW, i, i + 1)
                * overlap(y * double(h) / toH, (y + 1) * double(h) / toH, j, j + 1);
            sum += area * ((from[static_cast<std::size_t>(j * w + i)] >> shift) & 0xFF);
        }
    return sum * toW / w * toH / h;
}

class ScaleByAreaTest : public ::testing::TestWithParam<TAreaCase> {};

TEST_P(ScaleByAreaTest, GivesEachScreenPixelTheColoursItCoversAndTouchesNothingElse)
{
    const auto [name, toW, toH, box] = GetParam();
    constexpr int w = 7, h = 5;
    TBits from(w * h);
    std::mt19937 random(7);
    for (std::uint32_t &pixel : from)
        pixel = static_cast<std::uint32_t>(random());
    constexpr std::uint32_t untouched = 0xDEADBEEF;
    TBits to(static_cast<std::size_t>(toW * toH), untouched);
    ScaleByArea({from.data(), w, h, w}, box, {to.data(), toW, toH, toW});
    const TRect shown = CoveredBox(box, w, h, toW, toH);
    int mixed = 0;
    for (int y = 0; y < toH; ++y)
        for (int x = 0; x < toW; ++x) {
            const std::uint32_t got = to[static_cast<std::size_t>(y * toW + x)];
            // Exactly the screen pixels over the box, no more.
            const bool over = (x + 1) * w > box.left * toW && x * w < box.right * toW
                && (y + 1) * h > box.top * toH && y * h < box.bottom * toH;
            ASSERT_EQ(over, inside(shown, x, y)) << x << "," << y;
            if (!over) {
                EXPECT_EQ(got, untouched) << x << "," << y;
                continue;
            }
            for (int shift = 0; shift < 32; shift += 8) {
                const double want = coveredChannel(from, w, h, toW, toH, x, y, shift);
                // Shares are kept in 256ths.
                EXPECT_NEAR(static_cast<double>((got >> shift) & 0xFF), want, 2.0)
                    << x << "," << y << " channel " << shift / 8;
            }
            mixed += got != from[static_cast<std::size_t>((y * h / toH) * w + x * w / toW)];
        }
    // At a whole scale nothing is mixed: the blocks of ScaleBlocks.
    if (toW % w == 0 && toH % h == 0) {
        EXPECT_EQ(mixed, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    WholeScale, ScaleByAreaTest,
    ::testing::Values(TAreaCase{"one_to_one", 7, 5, {0, 0, 7, 5}},
                      TAreaCase{"doubled_is_blocks", 14, 10, {0, 0, 7, 5}},
                      TAreaCase{"one_and_a_half", 10, 7, {0, 0, 7, 5}},
                      TAreaCase{"just_short_of_two", 13, 9, {0, 0, 7, 5}},
                      TAreaCase{"over_five_inner_box", 37, 27, {2, 1, 5, 4}},
                      TAreaCase{"wider_than_tall_last_corner", 19, 6, {6, 4, 7, 5}}),
    [](const auto &info) { return std::string(info.param.name); });
