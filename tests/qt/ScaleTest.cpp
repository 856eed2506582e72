// The playfield on screens of every common scale: each picture pixel an
// equal square of N x N device pixels, N the scale rounded to a whole number,
// and the widget and the window sized to fit. ctest runs these at
// QT_SCALE_FACTOR 1.25, 1.5, 1.75 and 2 as well as at 1.
#include "game/GameState.h"
#include "game/Playfield.h"
#include "tests/qt/UiFakes.h"
#include "qt/Components.h"
#include "qt/Form1.h"
#include "midend/FrameDrawing.h"

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cmath>

namespace {

struct TScaleCase {
    double factor;
    int n;         // device pixels per picture pixel, across and down
    QSize widget;  // logical pixels: 600 n / factor by 400 n / factor, rounded up
};

const TScaleCase kScales[] = {
    {1.0, 1, {600, 400}},
    {1.25, 1, {480, 320}},
    {1.5, 2, {800, 534}},   // 1200 x 801 device pixels: one row of face colour below
    {1.75, 2, {686, 458}},  // 1201 x 802 (1200.5 x 801.5, rounded up)
    {2.0, 2, {600, 400}},
};

// The case for the scale this run is on.
const TScaleCase *thisScale()
{
    const double factor = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                              ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                              : 1.0;
    for (const TScaleCase &c : kScales)
        if (std::abs(c.factor - factor) < 1e-9)
            return &c;
    return nullptr;
}

class Scale : public ::testing::Test {
protected:
    void SetUp() override
    {
        scale = thisScale();
        ASSERT_NE(scale, nullptr) << "no case for QT_SCALE_FACTOR " << qPrintable(qEnvironmentVariable("QT_SCALE_FACTOR"));
        state.sinTable = MakeSinTable();
    }

    const TScaleCase *scale = nullptr;
    TGameState state{};
};

}  // namespace

TEST_F(Scale, TheFieldIsTheFrameWithEachPixelAnEqualSquare)
{
    QWidget window;
    TImage bg{kFieldWidth, kFieldHeight};
    TImage fg{kFieldWidth, kFieldHeight, &window};
    window.setFixedSize(fg.size());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_DOUBLE_EQ(fg.devicePixelRatioF(), scale->factor);
    EXPECT_EQ(fg.size(), scale->widget);

    // A slanted ship over the edge, its copy, and the target: edges at every
    // angle, where a stretched picture would show uneven steps.
    state.shipX = 590;
    state.shipY = 210;
    state.heading = 3;
    DrawFrame(state, {300, 200}, bg, fg);
    QCoreApplication::processEvents();
    const QImage &frame = fg.Picture();
    const int n = scale->n;

    // What the window holds after the frame's own repaint, and what a whole
    // repaint gives: the same device pixels.
    QPaintDevice *store = window.backingStore()->paintDevice();
    ASSERT_EQ(store->devType(), QInternal::Image) << "the offscreen backing store is a picture";
    const QImage shown = static_cast<QImage *>(store)->convertToFormat(QImage::Format_RGB32);
    const QImage whole = fg.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QSize device(static_cast<int>(std::ceil(scale->widget.width() * scale->factor)),
                       static_cast<int>(std::ceil(scale->widget.height() * scale->factor)));
    ASSERT_EQ(whole.size(), device);
    ASSERT_GE(shown.width(), device.width());
    ASSERT_GE(shown.height(), device.height());

    const QRgb face = fg.palette().color(QPalette::Button).rgb() & 0xFFFFFF;
    for (const QImage *picture : {&shown, &whole}) {
        for (int y = 0; y < device.height(); ++y)
            for (int x = 0; x < device.width(); ++x) {
                const QRgb expected = x < kFieldWidth * n && y < kFieldHeight * n
                                          ? frame.pixel(x / n, y / n) & 0xFFFFFF
                                          : face;  // the sliver past the field
                ASSERT_EQ(picture->pixel(x, y) & 0xFFFFFF, expected)
                    << (picture == &shown ? "shown" : "whole repaint") << " at (" << x << ", "
                    << y << ")";
            }
    }
}

TEST_F(Scale, TheWindowFitsTheField)
{
    TForm1 form{LenientRandom({100, 200, 300, 150})};
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.fg->size(), scale->widget);
    EXPECT_EQ(form.fg->geometry().topLeft(), QPoint(0, form.MainMenu1->height()));
    EXPECT_EQ(form.size(),
              QSize(scale->widget.width(), scale->widget.height() + form.MainMenu1->height()));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
}
