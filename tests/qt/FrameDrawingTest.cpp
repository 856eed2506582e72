// Pixels of drawn frames: field, target disk, ship and its wrap copies.
// Catches a ship copy missing or doubled at an edge or corner, a disk of the
// wrong size, blended edges that add colours, and a frame drawn over the
// last one instead of a black field.
#include "game/GameState.h"
#include "game/Playfield.h"
#include "tests/qt/UiFakes.h"
#include "qt/Components.h"
#include "midend/FrameDrawing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <set>
#include <string>
#include <vector>

namespace {

struct TPixel {
    int x, y;
    QColor color;
};

struct TFrameCase {
    std::string name;
    std::int32_t shipX, shipY, heading;
    std::uint16_t targetX, targetY;
    std::vector<TPixel> pixels;
};

// Failure output names the case instead of dumping its bytes.
void PrintTo(const TFrameCase &c, std::ostream *os) { *os << c.name; }

class FrameDrawing : public ::testing::Test {
protected:
    QImage draw(std::int32_t x, std::int32_t y, std::int32_t heading, std::uint16_t tx,
                std::uint16_t ty)
    {
        state.sinTable = MakeSinTable();
        state.shipX = x;
        state.shipY = y;
        state.heading = heading;
        DrawFrame(state, {tx, ty}, bg, fg);
        return fg.Picture();
    }

    TGameState state{};
    TImage bg{600, 400};
    TImage fg{600, 400};
};

// Target parked far from the ship in the ship cases.
constexpr std::uint16_t kFarX = 60, kFarY = 60;

const TFrameCase kFrames[] = {
    {"ship_at_the_start", 300, 380, 6, kFarX, kFarY,
     {{300, 364, kAqua}, {292, 393, kAqua}, {308, 393, kAqua}, {300, 380, kAqua},
      {300, 362, kBlack}, {290, 394, kBlack}, {310, 394, kBlack}}},
    {"heading_0_points_right", 300, 200, 0, kFarX, kFarY,
     {{316, 200, kAqua}, {287, 192, kAqua}, {287, 208, kAqua}, {318, 200, kBlack}}},
    {"heading_12_points_left", 300, 200, 12, kFarX, kFarY,
     {{284, 200, kAqua}, {313, 208, kAqua}, {313, 192, kAqua}, {282, 200, kBlack}}},
    {"heading_1_truncates_each_corner", 300, 200, 1, kFarX, kFarY,
     {{315, 196, kAqua}, {285, 196, kAqua}, {289, 211, kAqua}, {317, 195, kBlack}}},
    {"nose_in_column_600_has_no_copy", 584, 200, 0, kFarX, kFarY,
     {{599, 200, kAqua}, {571, 192, kAqua}, {0, 200, kBlack}, {1, 200, kBlack}}},
    {"nose_past_column_600_shows_a_copy_at_the_left_edge", 585, 200, 0, kFarX, kFarY,
     {{1, 200, kAqua}, {599, 200, kAqua}, {572, 192, kAqua}, {2, 200, kBlack}}},
    {"ship_beyond_the_right_edge_shows_only_its_copy", 616, 200, 12, kFarX, kFarY,
     {{0, 200, kAqua}, {29, 208, kAqua}, {29, 192, kAqua}, {16, 200, kAqua},
      {599, 200, kBlack}, {598, 204, kBlack}}},
    {"copy_above_the_top_is_clipped_away", 300, 385, 6, kFarX, kFarY,
     {{300, 369, kAqua}, {292, 398, kAqua}, {300, 0, kBlack}, {300, 1, kBlack}}},
    {"ship_below_the_bottom_shows_only_its_copy", 300, 416, 18, kFarX, kFarY,
     {{300, 32, kAqua}, {308, 3, kAqua}, {292, 3, kAqua}, {300, 16, kAqua},
      {300, 399, kBlack}, {300, 398, kBlack}}},
    {"corner_draws_three_triangles_not_four", 600, 400, 0, kFarX, kFarY,
     {{595, 398, kAqua}, {5, 398, kAqua}, {595, 1, kAqua}, {5, 1, kBlack}, {2, 0, kBlack}}},
    {"disk_at_the_top_left_extreme", 300, 380, 6, 36, 36,
     {{36, 36, kRed}, {28, 36, kRed}, {43, 36, kRed}, {36, 28, kRed}, {36, 43, kRed},
      {27, 36, kBlack}, {44, 36, kBlack}, {36, 27, kBlack}, {36, 44, kBlack},
      {28, 28, kBlack}, {43, 43, kBlack}}},
    {"disk_at_the_bottom_right_extreme", 300, 200, 6, 587, 387,
     {{587, 387, kRed}, {579, 387, kRed}, {594, 387, kRed}, {587, 379, kRed}, {587, 394, kRed},
      {578, 387, kBlack}, {595, 387, kBlack}, {587, 378, kBlack}, {587, 395, kBlack}}},
    {"ship_covers_the_disk", 300, 200, 6, 300, 200,
     {{300, 200, kAqua}, {300, 195, kAqua}, {293, 200, kRed}, {307, 200, kRed}}},
};

class Frame : public FrameDrawing, public ::testing::WithParamInterface<TFrameCase> {};

}  // namespace

TEST_P(Frame, PaintsTheExpectedPixels)
{
    const TFrameCase &c = GetParam();
    const QImage frame = draw(c.shipX, c.shipY, c.heading, c.targetX, c.targetY);
    for (const TPixel &p : c.pixels)
        EXPECT_EQ(pixel(frame, p.x, p.y), p.color) << "at (" << p.x << ", " << p.y << ")";
}

INSTANTIATE_TEST_SUITE_P(FrameDrawing, Frame, ::testing::ValuesIn(kFrames), TCaseName{});

TEST_F(FrameDrawing, UsesOnlyTheThreeColoursAndCopiesTheWholeFrame)
{
    const QImage frame = draw(590, 390, 3, 300, 200);
    std::set<QRgb> colours;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            colours.insert(frame.pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(colours, (std::set<QRgb>{0x000000, 0xFF0000, 0x00FFFF}));
    EXPECT_EQ(frame, bg.Picture());
    EXPECT_EQ(frame.size(), QSize(600, 400));
}

TEST_F(FrameDrawing, DiskIsSixteenPixelsAcross)
{
    const QImage frame = draw(300, 380, 6, 100, 100);
    int left = 600, right = -1, top = 400, bottom = -1;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x)
            if (pixel(frame, x, y) == kRed) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_EQ(left, 92);
    EXPECT_EQ(right, 107);
    EXPECT_EQ(top, 92);
    EXPECT_EQ(bottom, 107);
}

TEST_F(FrameDrawing, EachFrameStartsFromABlackField)
{
    draw(300, 200, 0, 100, 100);
    const QImage second = draw(450, 300, 6, 500, 350);
    EXPECT_EQ(pixel(second, 100, 100), kBlack);  // last frame's target
    EXPECT_EQ(pixel(second, 310, 200), kBlack);  // last frame's ship
    EXPECT_EQ(pixel(second, 500, 350), kRed);
}
