// What a frame asks the window to repaint: every pixel that changed, and not
// the whole field; and the window, repainted piecemeal frame after frame,
// shows what one whole repaint of the last frame shows.
#include "game/GameState.h"
#include "game/Playfield.h"
#include "tests/qt/UiFakes.h"
#include "qt/Components.h"
#include "midend/FrameDrawing.h"
#include "midend/WholeScale.h"

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <QtMath>

#include <optional>
#include <string>
#include <vector>

namespace {

// The top-left corner of a window's backing store, `device` pixels large.
QImage BackingStorePicture(QWidget &window, QSizeF device)
{
    QPaintDevice *store = window.backingStore()->paintDevice();
    if (store->devType() != QInternal::Image)
        return {};
    return static_cast<QImage *>(store)
        ->copy(QRect(0, 0, qCeil(device.width()), qCeil(device.height())))
        .convertToFormat(QImage::Format_RGB32);
}

struct TFrame {
    std::int32_t shipX, shipY, heading;
    std::uint16_t targetX, targetY;
};

// Notes the region of every paint the playfield gets.
class TPaintLog : public QObject {
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
    QRegion painted;
};

// The playfield shown in a window of its own size, on the screen's scale.
class Repaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.sinTable = MakeSinTable();
        window.setFixedSize(fg.size());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        fg.installEventFilter(&log);
    }

    // Draws one frame as the frame tick does and returns what it repainted.
    QRegion draw(const TFrame &f)
    {
        state.shipX = f.shipX;
        state.shipY = f.shipY;
        state.heading = f.heading;
        log.painted = QRegion();
        DrawFrame(state, {f.targetX, f.targetY}, bg, fg);
        QCoreApplication::processEvents();  // a posted repaint would count as well
        return log.painted;
    }

    // What the window system was handed, not a fresh paint: the window's
    // backing store, a plain picture in device pixels on the offscreen
    // platform.
    QImage onScreen()
    {
        return BackingStorePicture(window, fg.size() * fg.devicePixelRatioF());
    }

    TGameState state{};
    QWidget window;
    TImage bg{kFieldWidth, kFieldHeight};
    TImage fg{kFieldWidth, kFieldHeight, &window};
    TPaintLog log;
};

struct TRepaintCase {
    std::string name;
    std::optional<TFrame> before;  // none: the game's first frame
    TFrame after;
};

void PrintTo(const TRepaintCase &c, std::ostream *os) { *os << c.name; }

class RepaintedRegion : public Repaint, public ::testing::WithParamInterface<TRepaintCase> {};

const TRepaintCase kRepaintCases[] = {
    {"FirstFrameOfAGame", std::nullopt, {300, 380, 6, 100, 100}},
    {"StillShip", TFrame{300, 200, 3, 100, 100}, {300, 200, 3, 100, 100}},
    {"MovingShip", TFrame{300, 200, 3, 100, 100}, {303, 197, 3, 100, 100}},
    {"TurningShip", TFrame{300, 200, 3, 100, 100}, {300, 200, 4, 100, 100}},
    {"ShipAcrossTheRightEdge", TFrame{583, 200, 0, 100, 100}, {587, 200, 0, 100, 100}},
    {"ShipAcrossTheBottomEdge", TFrame{300, 383, 18, 100, 100}, {300, 387, 18, 100, 100}},
    {"ShipIntoTheCorner", TFrame{590, 390, 21, 100, 100}, {594, 394, 21, 100, 100}},
    {"TargetTakenAndPlaced", TFrame{300, 200, 6, 300, 190}, {300, 200, 6, 520, 330}},
};

// Picture pixels that differ between two frames.
std::vector<QPoint> changedPixels(const QImage &a, const QImage &b)
{
    std::vector<QPoint> changed;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                changed.emplace_back(x, y);
    return changed;
}

double area(const QRegion &region)
{
    double sum = 0;
    for (const QRect &r : region)
        sum += static_cast<double>(r.width()) * r.height();
    return sum;
}

}  // namespace

TEST_P(RepaintedRegion, CoversEveryChangedPixelAndNoMore)
{
    const TRepaintCase &c = GetParam();
    if (!c.before) {
        EXPECT_EQ(draw(c.after), QRegion(fg.rect())) << "the first frame replaces the face colour";
        return;
    }
    draw(*c.before);
    const QImage before = fg.Picture().copy();
    const QRegion repainted = draw(c.after);
    const std::vector<QPoint> changed = changedPixels(before, fg.Picture());

    for (const QPoint &p : changed)
        ASSERT_TRUE(repainted.intersects(fg.ToWidget(QRect(p, QSize(1, 1)))))
            << "picture pixel (" << p.x() << ", " << p.y() << ") changed but was not repainted";
    if (changed.empty()) {
        EXPECT_TRUE(repainted.isEmpty()) << "nothing changed, nothing to repaint";
        return;
    }
    // Blocks of 8 columns around each changed run: a small multiple of the
    // changed pixels, far from the whole field.
    const double field = area(QRegion(fg.rect()));
    EXPECT_LT(area(repainted), field / 20);
    EXPECT_LT(area(repainted), 6.0 * static_cast<double>(changed.size()) + 2000);
}

INSTANTIATE_TEST_SUITE_P(Frames, RepaintedRegion, ::testing::ValuesIn(kRepaintCases),
                         [](const auto &info) { return info.param.name; });

TEST_F(Repaint, ThePiecemealWindowEqualsAWholeRepaintOfTheLastFrame)
{
    // The ship drifts up and to the right across both wrap edges and turns;
    // the target is taken twice.
    std::int32_t x = 560, y = 60, heading = 0;
    std::uint16_t tx = 100, ty = 100;
    for (int frame = 0; frame < 60; ++frame) {
        x += 3;
        y -= 2;
        if (x >= 616)
            x -= kFieldWidth;
        if (y < 16)
            y += kFieldHeight;
        heading = (heading + (frame % 3 == 0)) % 24;
        if (frame == 20 || frame == 45) {
            tx = static_cast<std::uint16_t>(tx + 211);
            ty = static_cast<std::uint16_t>(ty + 97);
        }
        draw({x, y, heading, tx, ty});
    }
    const QImage shown = onScreen();
    // A whole repaint of the same frame, as an expose would do.
    const QImage whole = fg.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), whole.size());
    for (int py = 0; py < shown.height(); ++py)
        for (int px = 0; px < shown.width(); ++px)
            ASSERT_EQ(shown.pixel(px, py), whole.pixel(px, py)) << "at (" << px << ", " << py << ")";
    // And that is the frame itself, each pixel in its place.
    const int n = WholeScale(fg.devicePixelRatioF());
    const QImage &frame = fg.Picture();
    for (int py = 0; py < frame.height(); ++py)
        for (int px = 0; px < frame.width(); ++px)
            ASSERT_EQ(shown.pixel(px * n, py * n) & 0xFFFFFF, frame.pixel(px, py) & 0xFFFFFF)
                << "at (" << px << ", " << py << ")";
}

TEST_F(Repaint, AFrameAfterManyIsTheSameFrameDrawnAfresh)
{
    // The pictures keep what they were drawn with from frame to frame; none
    // of it may show through. The 60th frame after 59 others must be the
    // frame a fresh pair of pictures gets, pixel for pixel, in bg and in fg.
    TFrame last{};
    for (int frame = 0; frame < 60; ++frame) {
        last = {100 + 9 * frame % 517, 400 - 7 * frame % 384, frame % 24,
                static_cast<std::uint16_t>(40 + 13 * (frame / 10)), 200};
        draw(last);
    }
    TImage freshBg{kFieldWidth, kFieldHeight}, freshFg{kFieldWidth, kFieldHeight};
    DrawFrame(state, {last.targetX, last.targetY}, freshBg, freshFg);
    EXPECT_EQ(bg.Picture(), freshBg.Picture());
    EXPECT_EQ(fg.Picture(), freshFg.Picture());
}
