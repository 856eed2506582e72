// The display clock: a refresh paints the picture between two steps and
// never steps the rules; a step's own picture goes out with the next
// refresh; the clock runs only while a game does, and the last picture of a
// game reaches the screen when it ends. Catches a refresh that moves the
// state, a between picture that misses the next step's place, a step that
// presents on its own between refreshes, and a clock left running or a last
// picture left waiting after the game.
#include "tests/qt/UiFakes.h"
#include "qt/Form1.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <chrono>
#include <cmath>

namespace {

using namespace std::chrono_literals;
using TClock = TRefreshClock::TClock;

// The rules' state as a step leaves it, for comparing.
struct TShipState {
    std::int32_t x, y, heading;
    float velX, velY;
    bool operator==(const TShipState &) const = default;
};

TShipState shipOf(const TForm1 &form)
{
    return {form.state.shipX, form.state.shipY, form.state.heading, form.state.velX,
            form.state.velY};
}

// The ship's nose: the first ship pixel down the column through its centre.
int noseRow(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        if (pixel(image, 300, y) == kAqua)
            return y;
    return -1;
}

class Refresh : public Window {
protected:
    // A game under way, the ship drifting up 12 pixels a step, one step run.
    TClock::time_point startDrifting()
    {
        form.New1Click();
        form.state.velY = 12.0f;
        const TClock::time_point before = TClock::now();
        form.Timer1Timer();
        return before;
    }
};

TEST_F(Refresh, ItPaintsOnlyAndArrivesWhereTheNextStepPutsTheShip)
{
    const TClock::time_point stepped = startDrifting();
    const TShipState afterStep = shipOf(form);
    const int nose = noseRow(form.fg->Picture());
    ASSERT_GT(nose, 12);
    // Long past the step, which has not come: the picture waits at the next
    // step's place and goes no further.
    EXPECT_TRUE(form.RefreshBetweenSteps(stepped + 10s));
    EXPECT_EQ(shipOf(form), afterStep) << "a refresh stepped the rules";
    const QImage between = form.fg->Picture().copy();
    EXPECT_EQ(noseRow(between), nose - 12);
    form.Timer1Timer();
    EXPECT_EQ(form.fg->Picture(), between) << "the step's picture is not where the refresh was";
}

TEST_F(Refresh, AStepsPictureGoesOutWithTheNextRefresh)
{
    const TClock::time_point stepped = startDrifting();
    const int nose = noseRow(form.fg->Picture());
    const auto before = form.fg->Presentations();
    form.Timer1Timer();
    EXPECT_EQ(form.fg->Presentations(), before) << "a step presented between refreshes";
    // A refresh for a moment before the step: the step's own picture.
    EXPECT_TRUE(form.RefreshBetweenSteps(stepped - 1s));
    EXPECT_EQ(form.fg->Presentations(), before + 1);
    EXPECT_EQ(noseRow(form.fg->Picture()), nose - 12) << "not the second step's picture";
    // Nothing new to show: nothing presented.
    EXPECT_FALSE(form.RefreshBetweenSteps(stepped - 1s));
}

TEST_F(Refresh, TheClockRunsOnlyWhileAGameDoes)
{
    EXPECT_FALSE(form.Refresh().Running());
    EXPECT_FALSE(form.RefreshBetweenSteps(TClock::now())) << "drew with no game";
    startDrifting();
    EXPECT_TRUE(form.Refresh().Running());
    const auto before = form.fg->Presentations();
    form.Timer1Timer();
    const QImage last = form.fg->Picture().copy();

    // The game ends with a step's picture still waiting for a refresh.
    form.state.timeLeft = 1;
    bool shownUnderTheBox = false;
    QTimer::singleShot(0, [&] {
        shownUnderTheBox = form.fg->Presentations() > before;
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    form.Timer2Timer();
    EXPECT_TRUE(shownUnderTheBox) << "the last picture waited behind the box";
    EXPECT_FALSE(form.Refresh().Running());
    EXPECT_FALSE(form.RefreshBetweenSteps(TClock::now()));
    EXPECT_EQ(form.fg->Picture(), last);
}

TEST_F(Refresh, TheTimerKeepsToTheScreensRate)
{
    if (form.Refresh().OnFrameCallbacks())
        GTEST_SKIP() << "the compositor's frame callbacks set the pace here";
    const qreal hz = form.screen()->refreshRate();
    ASSERT_GE(hz, 1.0);
    EXPECT_EQ(form.Refresh().Period().count(), std::llround(1e9 / hz));
}

}  // namespace
