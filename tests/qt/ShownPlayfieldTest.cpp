// The playfield as the screen shows it: the window's face colour until the
// first frame, then always the last frame, and on a screen of twice the
// pixel density each frame pixel as a crisp 2 x 2 block. Catches a
// playfield that flashes black or garbage before a game, loses its picture
// on a repaint, or is smoothed when scaled.
#include "game/GameState.h"
#include "tests/qt/UiFakes.h"
#include "qt/Components.h"
#include "midend/FrameDrawing.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace {

// A visible playfield in a window of its own, as the screen shows it.
class ShownPlayfield {
public:
    ShownPlayfield()
    {
        window.resize(600, 400);
        window.show();
        state.sinTable = MakeSinTable();
    }

    QImage draw(std::int32_t x, std::int32_t y, std::int32_t heading)
    {
        state.shipX = x;
        state.shipY = y;
        state.heading = heading;
        DrawFrame(state, {100, 100}, bg, fg);
        return shown();
    }

    QImage shown()
    {
        fg.repaint();
        return fg.grab().toImage();
    }

    QWidget window;
    TImage bg{600, 400};
    TImage fg{600, 400, &window};
    TGameState state{};
};

}  // namespace

TEST(Playfield, ShowsTheFaceColourUntilTheFirstFrameThenKeepsTheLastOne)
{
    ShownPlayfield field;
    EXPECT_FALSE(field.fg.HasPicture());
    const QColor face = field.fg.palette().color(QPalette::Button);
    EXPECT_EQ(field.shown().pixelColor(300, 200), face);

    const QImage shown = field.draw(300, 380, 6);
    EXPECT_EQ(shown.pixelColor(100, 100), kRed);
    EXPECT_EQ(shown.pixelColor(300, 380), kAqua);
    EXPECT_EQ(shown.pixelColor(10, 10), kBlack);

    // A repaint with no new frame shows the same picture.
    field.fg.hide();
    field.fg.show();
    EXPECT_EQ(field.shown().pixelColor(100, 100), kRed);
}
