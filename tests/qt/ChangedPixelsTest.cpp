// The frame's copy that also finds what changed. Catches a changed pixel
// left uncopied or left out of the region (the screen would keep a stale
// ship), a block at the right edge cut short or run past the picture, rows
// merged into a band that differ, and pixels outside the given region
// touched.
#include "tests/game/GameFakes.h"
#include "qt/ChangedPixels.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>

#include <vector>

namespace {

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kRed = 0xFFFF0000;

QImage blackPicture(int width = 60, int height = 20)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(kBlack);
    return picture;
}

struct TChangeCase {
    const char *name;
    std::vector<QPoint> changedPixels;
    std::vector<QRect> expectedRegion;  // in blocks of 8 columns, banded by rows
};

const TChangeCase kChanges[] = {
    {"nothing_changed", {}, {}},
    {"one_pixel_marks_its_block", {{10, 5}}, {{8, 5, 8, 1}}},
    {"pixels_in_one_block_on_two_rows_form_one_band", {{9, 5}, {14, 6}}, {{8, 5, 8, 2}}},
    {"rows_with_other_blocks_are_separate_bands", {{9, 5}, {30, 6}},
     {{8, 5, 8, 1}, {24, 6, 8, 1}}},
    {"neighbouring_blocks_join", {{7, 3}, {8, 3}}, {{0, 3, 16, 1}}},
    {"last_block_stops_at_the_right_edge", {{59, 19}}, {{56, 19, 4, 1}}},
    {"first_pixel", {{0, 0}}, {{0, 0, 8, 1}}},
};

class ChangedPixels : public ::testing::TestWithParam<TChangeCase> {};

TEST_P(ChangedPixels, CopiesAndReportsTheChangedBlocks)
{
    const TChangeCase &c = GetParam();
    QImage source = blackPicture();
    for (const QPoint &p : c.changedPixels)
        source.setPixel(p, kRed);
    QImage dest = blackPicture();

    const QRegion changed = CopyChangedPixels(dest, source, QRegion(dest.rect()));

    EXPECT_EQ(dest, source);
    QRegion expected;
    expected.setRects(c.expectedRegion.data(), static_cast<int>(c.expectedRegion.size()));
    EXPECT_EQ(changed, expected);
    for (const QPoint &p : c.changedPixels)
        EXPECT_TRUE(changed.contains(p)) << "(" << p.x() << ", " << p.y() << ")";
}

INSTANTIATE_TEST_SUITE_P(Copy, ChangedPixels, ::testing::ValuesIn(kChanges), TCaseName{});

TEST(ChangedPixelsWithin, LooksOnlyInsideTheGivenRegion)
{
    QImage source = blackPicture();
    source.setPixel(10, 5, kRed);   // inside
    source.setPixel(40, 15, kRed);  // outside: the caller promised it equal
    QImage dest = blackPicture();

    const QRegion changed = CopyChangedPixels(dest, source, QRegion(0, 0, 20, 10));

    EXPECT_EQ(dest.pixel(10, 5), kRed);
    EXPECT_EQ(dest.pixel(40, 15), kBlack) << "a pixel outside the region was touched";
    EXPECT_EQ(changed, QRegion(8, 5, 8, 1));
}

}  // namespace
