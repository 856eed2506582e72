// The ship's outline: nose and two rear corners, each coordinate truncated by
// itself, for every heading. Catches corners rounded instead of truncated, a
// corner angle off by a step, the y axis flipped, and an outline that reads
// the ship's fields instead of its arguments.
#include "game/FrameStep.h"
#include "game/GameState.h"
#include "game/ShipOutline.h"
#include "tests/game/GameFakes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Points relative to the centre, dy positive downwards.
struct THeadingCase {
    std::int32_t heading;
    TTriangle offsets;
};

const THeadingCase kOutlines[] = {
    {0, {{{16, 0}, {-13, -8}, {-13, 8}}}},     {1, {{{15, -4}, {-15, -4}, {-11, 11}}}},
    {2, {{{13, -8}, {-16, 0}, {-8, 13}}}},     {3, {{{11, -11}, {-15, 4}, {-4, 15}}}},
    {4, {{{8, -13}, {-13, 8}, {0, 16}}}},      {5, {{{4, -15}, {-11, 11}, {4, 15}}}},
    {6, {{{0, -16}, {-8, 13}, {8, 13}}}},      {7, {{{-4, -15}, {-4, 15}, {11, 11}}}},
    {8, {{{-8, -13}, {0, 16}, {13, 8}}}},      {9, {{{-11, -11}, {4, 15}, {15, 4}}}},
    {10, {{{-13, -8}, {8, 13}, {16, 0}}}},     {11, {{{-15, -4}, {11, 11}, {15, -4}}}},
    {12, {{{-16, 0}, {13, 8}, {13, -8}}}},     {13, {{{-15, 4}, {15, 4}, {11, -11}}}},
    {14, {{{-13, 8}, {16, 0}, {8, -13}}}},     {15, {{{-11, 11}, {15, -4}, {4, -15}}}},
    {16, {{{-8, 13}, {13, -8}, {0, -16}}}},    {17, {{{-4, 15}, {11, -11}, {-4, -15}}}},
    {18, {{{0, 16}, {8, -13}, {-8, -13}}}},    {19, {{{4, 15}, {4, -15}, {-11, -11}}}},
    {20, {{{8, 13}, {0, -16}, {-13, -8}}}},    {21, {{{11, 11}, {-4, -15}, {-15, -4}}}},
    {22, {{{13, 8}, {-8, -13}, {-16, 0}}}},    {23, {{{15, 4}, {-11, -11}, {-15, 4}}}},
};

class EveryHeading : public ::testing::TestWithParam<THeadingCase> {
protected:
    void SetUp() override
    {
        // The outline depends on its arguments and the table only, not on
        // the ship fields of the state.
        state.shipX = 50;
        state.shipY = 60;
        state.heading = (GetParam().heading + 7) % kHeadings;
    }

    TGameState state = AfterInitGame();
};

TEST_P(EveryHeading, MatchesTheTableAroundAnyCentre)
{
    const THeadingCase &c = GetParam();
    for (const TPoint centre : {TPoint{300, 200}, TPoint{16, 416}, TPoint{616, 16}}) {
        SCOPED_TRACE("centre (" + std::to_string(centre.x) + ", " + std::to_string(centre.y) + ")");
        TTriangle expected{};
        for (int k = 0; k < 3; ++k)
            expected[k] = {centre.x + c.offsets[k].x, centre.y + c.offsets[k].y};
        EXPECT_EQ(ShipVertices(state.sinTable, centre.x, centre.y, c.heading), expected);
    }
}

// Rows are the headings themselves, so each is named by its angle.
INSTANTIATE_TEST_SUITE_P(ShipOutline, EveryHeading, ::testing::ValuesIn(kOutlines),
                         [](const ::testing::TestParamInfo<THeadingCase> &info) {
                             return "heading_" + std::to_string(info.param.heading) + "_at_"
                                    + std::to_string(15 * info.param.heading) + "_degrees";
                         });

struct TAbsoluteCase {
    const char *name;
    std::int32_t cx, cy, heading;
    TTriangle points;
};

class Example : public ::testing::TestWithParam<TAbsoluteCase> {};

TEST_P(Example, GivesThesePoints)
{
    const TAbsoluteCase &c = GetParam();
    const TGameState state = AfterInitGame();

    EXPECT_EQ(ShipVertices(state.sinTable, c.cx, c.cy, c.heading), c.points);
}

const TAbsoluteCase kExamples[] = {
    // name                                 centre    heading  nose, rear corners
    {"pointing_right",                      300, 200, 0,  {{{316, 200}, {287, 192}, {287, 208}}}},
    {"pointing_left",                       300, 200, 12, {{{284, 200}, {313, 208}, {313, 192}}}},
    {"heading_1_is_truncated",              300, 200, 1,  {{{315, 196}, {285, 196}, {289, 211}}}},
    {"nose_in_column_600",                  584, 200, 0,  {{{600, 200}, {571, 192}, {571, 208}}}},
};

INSTANTIATE_TEST_SUITE_P(ShipOutline, Example, ::testing::ValuesIn(kExamples), TCaseName{});

TEST(ShipOutline, AtTheStartIsTheTriangleOfTheResetShip)
{
    const TGameState state = AfterResetGame();

    const TTriangle actual = ShipVertices(state.sinTable, state.shipX, state.shipY, state.heading);

    EXPECT_EQ(actual, (TTriangle{{{300, 364}, {292, 393}, {308, 393}}}));
}

}  // namespace
