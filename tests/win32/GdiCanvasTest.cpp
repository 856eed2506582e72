// GDI's own shapes against the shared raster the other front ends draw
// with: the target's disk, the ship at every heading and at the edges, and
// whole frames of seeded play, pixel for pixel. Catches a canvas that sets
// its pen or brush wrong (a second colour at the outline, a wider pen), a
// polygon filled by the other rule, a copy that misses a row, and any pixel
// where Windows and Linux would show the same frame differently.
#include "game/DisplayEffects.h"
#include "game/FrameStep.h"
#include "game/GameState.h"
#include "game/Playfield.h"
#include "game/RandomSource.h"
#include "game/ShipOutline.h"
#include "game/SteeringKeys.h"
#include "midend/FrameDrawing.h"
#include "midend/Raster.h"
#include "win32/Components.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The DIB's pixel for a colour: 0x00RRGGBB.
std::uint32_t dibPixel(TColor c)
{
    return (std::uint32_t{RedOf(c)} << 16) | (std::uint32_t{GreenOf(c)} << 8) | BlueOf(c);
}

// The shared raster behind the same canvas interface: the picture the Qt
// front end draws, as plain pixels.
class TRasterPicture final : public TPicture, private TCanvas {
public:
    TRasterPicture(int w, int h) : width_(w), height_(h), bits_(std::size_t(w) * h, 0xFFFFFF) {}
    TCanvas &Canvas() override { return *this; }
    const std::vector<std::uint32_t> &Bits() const { return bits_; }

private:
    TPixels pixels() { return {bits_.data(), width_, height_, width_}; }
    void SetPenColor(TColor c) override { pen_ = dibPixel(c); }
    void SetBrushColor(TColor c) override { brush_ = dibPixel(c); }
    TRect ClipRect() const override { return {0, 0, width_, height_}; }
    void FillRect(const TRect &r) override { FillBox(pixels(), r, brush_); }
    void Ellipse(int l, int t, int r, int b) override { DrawEllipse(pixels(), {l, t, r, b}, pen_, brush_); }
    void Polygon(std::span<const TPoint> p) override { DrawPolygon(pixels(), p, pen_, brush_); }
    void CopyRect(const TRect &, TCanvas &source, const TRect &) override
    {
        bits_ = static_cast<TRasterPicture &>(source).bits_;
    }

    int width_, height_;
    std::vector<std::uint32_t> bits_;
    std::uint32_t pen_ = 0, brush_ = 0xFFFFFF;
};

// Every pixel where the two differ, as "x,y gdi/raster", and how many.
std::string differences(std::span<const std::uint32_t> gdi, const std::vector<std::uint32_t> &raster,
                        int width, int *count)
{
    std::ostringstream out;
    *count = 0;
    for (std::size_t i = 0; i < raster.size(); ++i) {
        if (gdi[i] == raster[i])
            continue;
        if (++*count <= 40)
            out << ' ' << i % width << ',' << i / width << ' ' << std::hex << gdi[i] << '/'
                << raster[i] << std::dec << ';';
    }
    return out.str();
}

constexpr TColor kPen = 0x00FF00;    // green outline
constexpr TColor kBrush = 0xFF0000;  // blue inside: the outline shows apart

void drawBoth(TPicture &gdi, TPicture &raster, auto draw)
{
    for (TPicture *p : {&gdi, &raster}) {
        TCanvas &c = p->Canvas();
        c.SetPenColor(clBlack);
        c.SetBrushColor(clBlack);
        c.FillRect(c.ClipRect());
        c.SetPenColor(kPen);
        c.SetBrushColor(kBrush);
        draw(c);
    }
}

TEST(GdiCanvas, TargetDiskIsTheSharedRastersPixelForPixel)
{
    TImage gdi(40, 40);
    TRasterPicture raster(40, 40);
    drawBoth(gdi, raster, [](TCanvas &c) { c.Ellipse(10, 12, 26, 28); });
    int count = 0;
    const std::string listed = differences(gdi.Pixels(), raster.Bits(), 40, &count);
    EXPECT_EQ(count, 0) << "pixels (GDI/raster):" << listed;
}

// The ship at each heading, well inside the picture and cut by its edges.
struct TShipCase {
    const char *name;
    int cx, cy;
};

const TShipCase kPlaces[] = {
    {"inside", 30, 30},
    {"cut_left", 5, 30},
    {"cut_top", 30, 4},
    {"cut_right", 58, 30},
    {"cut_bottom", 30, 57},
};

class GdiShip : public ::testing::TestWithParam<int> {};

TEST_P(GdiShip, IsTheSharedRastersPixelForPixelWhereverItIsCut)
{
    const TSinTable table = MakeSinTable();
    for (const TShipCase &place : kPlaces) {
        TImage gdi(60, 60);
        TRasterPicture raster(60, 60);
        const TTriangle ship = ShipVertices(table, place.cx, place.cy, GetParam());
        drawBoth(gdi, raster, [&](TCanvas &c) { c.Polygon(ship); });
        int count = 0;
        const std::string listed = differences(gdi.Pixels(), raster.Bits(), 60, &count);
        EXPECT_EQ(count, 0) << place.name << ", pixels (GDI/raster):" << listed;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryHeading, GdiShip, ::testing::Range(0, kHeadings));

// Whole frames of play, the keys pressed and let go at random, the ship
// sent through every edge: fg on GDI against fg on the raster.
class TSeededRandom final : public TRandomSource {
public:
    void Seed(std::uint64_t) override { engine_.seed(7); }
    std::int32_t Next(std::int32_t n) override
    {
        return std::uniform_int_distribution<std::int32_t>(0, n - 1)(engine_);
    }

private:
    std::mt19937 engine_;
};

class TQuietDisplay final : public TDisplayEffects {
    void SetCaption(TStatusItem, std::string_view) override {}
    void SetEnabled(TSwitch, bool) override {}
    void ShowMessage(std::u16string_view) override {}
};

TEST(GdiFrame, EveryFrameOfPlayIsTheSharedRastersPixelForPixel)
{
    TSeededRandom random;
    TQuietDisplay display;
    TGameState state{};
    InitGame(state, random);
    ResetGame(state);
    TImage bg(kFieldWidth, kFieldHeight), fg(kFieldWidth, kFieldHeight);
    TRasterPicture rasterBg(kFieldWidth, kFieldHeight), rasterFg(kFieldWidth, kFieldHeight);
    std::mt19937 keys(11);
    int wrapCopies = 0;
    for (int frame = 0; frame < 1000; ++frame) {
        for (std::uint16_t key : {vkLeft, vkRight, vkSpace}) {
            if (keys() % 8 == 0)
                SteerKeyDown(state, key);
            else if (keys() % 4 == 0)
                SteerKeyUp(state, key);
        }
        const TFrameResult shown = StepFrame(state, random, display);
        wrapCopies += state.shipX > 584 || state.shipY > 384;
        DrawFrame(state, shown, bg, fg);
        DrawFrame(state, shown, rasterBg, rasterFg);
        int count = 0;
        const std::string listed = differences(fg.Pixels(), rasterFg.Bits(), kFieldWidth, &count);
        ASSERT_EQ(count, 0) << "frame " << frame << ", ship at " << state.shipX << ','
                            << state.shipY << " heading " << state.heading
                            << ", pixels (GDI/raster):" << listed;
    }
    EXPECT_GT(wrapCopies, 0) << "no frame drew a wrap copy: the play never reached an edge";
}

// What the window repaints after the frame's copy: the rows that changed.
TEST(ChangedBands, CoverEveryChangedPixelAndNoUnchangedRow)
{
    constexpr int w = 20, h = 10;
    std::vector<std::uint32_t> a(w * h, 0), b(w * h, 0);
    b[2 * w + 3] = 1;
    b[3 * w + 15] = 1;
    b[7 * w + 0] = 1;
    const std::vector<TRect> bands = ChangedBands(a, b, w);
    const std::vector<TRect> expected{{3, 2, 16, 4}, {0, 7, 1, 8}};
    EXPECT_EQ(bands, expected);
    EXPECT_TRUE(ChangedBands(a, a, w).empty());
}

}  // namespace
