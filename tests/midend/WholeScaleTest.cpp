// How large the page draws the field: the largest whole scale whose field
// and bar fit the room, a bar that wraps when narrow, and never below 1.
// Catches a field that runs off a short screen because the bar was left out,
// a fractional or zero scale, and a bar measured at the wrong width.
#include "midend/WholeScale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kFieldWidth = 600;
constexpr int kFieldHeight = 400;

struct TFitCase {
    const char *name;
    TRoom room;           // screen pixels
    int barLine;          // one line of the bar, in screen pixels
    int wrapsBelow;       // the bar takes two lines when narrower than this
    int expected;
};

const TFitCase kFitCases[] = {
    {"Laptop1366x768AtRatio1", {1366, 768}, 21, 0, 1},
    {"Desktop1920x1080AtRatio1", {1920, 1080}, 21, 0, 2},
    {"Desktop1920x1080AtRatio1_25", {1920, 1080}, 25, 0, 2},
    {"Tablet1024x768AtRatio2", {2048, 1536}, 42, 0, 3},
    {"PhoneSidewaysBesideItsButtonsAtRatio3", {1584, 1170}, 63, 0, 2},
    {"PhoneUprightAtRatio3", {1170, 2280}, 63, 0, 1},
    {"BarOnePixelTooTallForTwo", {1300, 821}, 22, 0, 1},
    {"BarJustFitsAtTwo", {1300, 821}, 21, 0, 2},
    {"WrappedBarStillFits", {1300, 880}, 40, 1400, 2},
    {"WrappedBarPushesItDown", {1300, 870}, 40, 1400, 1},
    {"TooSmallForAnythingIsStillOne", {500, 300}, 21, 0, 1},
    {"NoRoomAtAllIsStillOne", {0, 0}, 21, 0, 1},
    {"Wide4kScreen", {3840, 2160}, 21, 0, 5},
};

class FittingScaleTest : public ::testing::TestWithParam<TFitCase> {};

TEST_P(FittingScaleTest, IsTheLargestWholeScaleThatFits)
{
    const TFitCase &c = GetParam();
    std::vector<int> asked;
    const auto bar = [&](int width) {
        asked.push_back(width);
        return width < c.wrapsBelow ? 2 * c.barLine : c.barLine;
    };
    const int n = FittingScale(c.room, kFieldWidth, kFieldHeight, bar);
    EXPECT_EQ(n, c.expected);
    // Whatever it chose above 1 fits with its bar, and one more would not.
    if (n > 1)
        EXPECT_LE(bar(kFieldWidth * n) + kFieldHeight * n, c.room.height);
    const int more = n + 1;
    EXPECT_TRUE(kFieldWidth * more > c.room.width
                || bar(kFieldWidth * more) + kFieldHeight * more > c.room.height);
    for (int width : asked)
        EXPECT_EQ(width % kFieldWidth, 0) << "the bar is measured at the field's width";
}

INSTANTIATE_TEST_SUITE_P(WholeScale, FittingScaleTest, ::testing::ValuesIn(kFitCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
