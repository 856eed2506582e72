// The real frame and second timers around the edges of a game: nothing
// ticks before Start, under the end-of-game box or between games, and the
// first frame and the first second come one whole interval after Start,
// with the frames at their own pace in between.
// Catches a timer left running (a wake-up every 30 ms for nothing, or a
// frame under the box), a stale tick from the last game, and a Start that
// runs a frame or a second at once.
#include "game/GameClock.h"
#include "game/GameState.h"
#include "game/Playfield.h"
#include "qt/Form1.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <optional>

namespace {

// What a frame or a countdown step would change.
struct TSnapshot {
    std::int32_t shipY;
    std::int32_t heading;
    std::int32_t timeLeft;
    QString timeCaption;
    QImage picture;
    bool frameTimerOn;
    bool secondTimerOn;
    bool frameQtTimerActive;
    bool secondQtTimerActive;
};

TSnapshot snapshot(const TForm1 &form)
{
    return {form.state.shipY,
            form.state.heading,
            form.state.timeLeft,
            form.N03.Caption(),
            form.fg->HasPicture() ? form.fg->Picture().copy() : QImage(),
            form.Timer1->Enabled(),
            form.Timer2->Enabled(),
            form.Timer1->Timer().isActive(),
            form.Timer2->Timer().isActive()};
}

void expectStill(const TSnapshot &before, const TSnapshot &after, const char *when)
{
    SCOPED_TRACE(when);
    EXPECT_EQ(after.shipY, before.shipY) << "a frame moved the ship";
    EXPECT_EQ(after.heading, before.heading) << "a frame turned the ship";
    EXPECT_EQ(after.timeLeft, before.timeLeft) << "the clock counted down";
    EXPECT_EQ(after.timeCaption, before.timeCaption);
    EXPECT_TRUE(after.picture == before.picture) << "the playfield was drawn again";
    EXPECT_FALSE(after.frameTimerOn);
    EXPECT_FALSE(after.secondTimerOn);
    EXPECT_FALSE(after.frameQtTimerActive);
    EXPECT_FALSE(after.secondQtTimerActive);
}

// When a condition first held: looked at every millisecond and right after
// every tick of either timer, so a frame or a step from any source is seen.
class TFirstTime {
public:
    TFirstTime(TForm1 &form, const QElapsedTimer &clock, std::function<bool()> happened)
    {
        const auto check = [this, &clock, happened = std::move(happened)] {
            if (!at && happened())
                at = clock.elapsed();
        };
        poll_.setTimerType(Qt::PreciseTimer);
        poll_.setInterval(1);
        QObject::connect(&poll_, &QTimer::timeout, &poll_, check);
        QObject::connect(&form.Timer1->Timer(), &QTimer::timeout, &poll_, check);
        QObject::connect(&form.Timer2->Timer(), &QTimer::timeout, &poll_, check);
        poll_.start();
    }
    std::optional<qint64> at;

private:
    QTimer poll_;
};

class StoppedTimers : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // Every tick of either Qt timer, whether or not it reaches the game.
        QObject::connect(&form.Timer1->Timer(), &QTimer::timeout, &form, [this] { ++frameTicks; });
        QObject::connect(&form.Timer2->Timer(), &QTimer::timeout, &form, [this] { ++secondTicks; });
    }

    // Starts a game with the ship drifting one pixel a frame and turning,
    // and returns when it started.
    qint64 start()
    {
        const qint64 at = clock.elapsed();
        form.New1Click();
        form.state.velY = 1.0f;
        form.state.turn = tuLeft;
        return at;
    }

    // The ship drifts up one pixel a frame, thrust off: every frame moves it,
    // so the distance it has gone counts the frames (it wraps only after 364).
    std::int32_t framesRun() const { return kStartY - form.state.shipY; }

    TForm1 form;
    QElapsedTimer clock;
    int frameTicks = 0;
    int secondTicks = 0;
};

TEST_F(StoppedTimers, NothingTicksBeforeTheFirstStart)
{
    const TSnapshot before = snapshot(form);
    QTest::qWait(200);
    expectStill(before, snapshot(form), "before Start");
    EXPECT_EQ(frameTicks, 0);
    EXPECT_EQ(secondTicks, 0);
    EXPECT_TRUE(form.New1.Enabled());
}

TEST_F(StoppedTimers, FirstFrameAndFirstSecondComeOneIntervalAfterStart)
{
    clock.start();
    TFirstTime firstFrame(form, clock, [&] { return form.state.shipY != kStartY; });
    TFirstTime firstSecond(form, clock, [&] { return form.state.timeLeft != kGameSeconds; });
    std::optional<std::int32_t> framesAtFirstSecond;
    int ticksAtFirstSecond = 0;
    qint64 firstSecondTickAt = 0;
    QObject::connect(&form.Timer2->Timer(), &QTimer::timeout, &form, [&] {
        if (!framesAtFirstSecond && form.state.timeLeft != kGameSeconds) {
            framesAtFirstSecond = framesRun();
            ticksAtFirstSecond = frameTicks;
            firstSecondTickAt = clock.elapsed();
        }
    });

    const qint64 startedAt = start();
    // Start itself runs no frame and no step of the clock.
    EXPECT_EQ(form.state.shipY, kStartY);
    EXPECT_EQ(form.state.timeLeft, kGameSeconds);
    EXPECT_EQ(form.N03.Caption(), "30");

    ASSERT_TRUE(QTest::qWaitFor([&] { return framesAtFirstSecond.has_value(); }, 5000));
    ASSERT_TRUE(firstFrame.at && firstSecond.at);
    EXPECT_GE(*firstFrame.at - startedAt, kFrameIntervalMs - 1);
    EXPECT_GE(*firstSecond.at - startedAt, kSecondIntervalMs - 1);
    EXPECT_EQ(form.state.timeLeft, kGameSeconds - 1);
    EXPECT_EQ(form.N03.Caption(), "29");
    // Frames kept coming meanwhile at their own pace, every tick one frame,
    // one pixel each: as many as whole intervals fit in the time the test
    // saw pass, give or take the one a tick either side of the second's
    // falls on (a wake-up late by a millisecond, or the measuring itself).
    const qint64 due = (firstSecondTickAt - startedAt) / kFrameIntervalMs;
    EXPECT_LE(std::abs(*framesAtFirstSecond - due), 1)
        << *framesAtFirstSecond << " frames in " << firstSecondTickAt - startedAt
        << " ms, " << due << " due";
    EXPECT_EQ(*framesAtFirstSecond, ticksAtFirstSecond);
}

TEST_F(StoppedTimers, NothingTicksUnderTheEndOfGameBoxNorAfterIt)
{
    clock.start();
    start();
    form.state.timeLeft = 1;  // the next second ends the game

    // The box runs its own event loop inside the last second's tick, so
    // what happens under it is watched from timers of the test's own.
    bool boxSeen = false;
    bool boxClosed = false;
    int frameTicksUnderBox = -1, secondTicksUnderBox = -1;
    std::optional<TSnapshot> boxOpened, boxAfter200;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, &form, [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box || boxSeen)
            return;
        boxSeen = true;
        boxOpened = snapshot(form);
        const int frames0 = frameTicks, seconds0 = secondTicks;
        QTimer::singleShot(200, &form, [&, box, frames0, seconds0] {
            boxAfter200 = snapshot(form);
            frameTicksUnderBox = frameTicks - frames0;
            secondTicksUnderBox = secondTicks - seconds0;
            QTest::keyClick(box, Qt::Key_Return);  // as the player closes it
            boxClosed = true;
        });
    });
    watch.start();

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return boxClosed && QApplication::activeModalWidget() == nullptr; }, 5000));
    watch.stop();
    ASSERT_TRUE(boxOpened && boxAfter200);

    // The game ended on time and with both timers stopped before the box.
    EXPECT_EQ(boxOpened->timeLeft, 0);
    EXPECT_EQ(boxOpened->timeCaption, "0");
    EXPECT_GT(kStartY - boxOpened->shipY, 1) << "frames ran during the game";
    expectStill(*boxOpened, *boxAfter200, "while the box is open");
    EXPECT_EQ(frameTicksUnderBox, 0);
    EXPECT_EQ(secondTicksUnderBox, 0);

    // Between games: Start is back, and still nothing ticks.
    EXPECT_TRUE(form.New1.Enabled());
    const TSnapshot closed = snapshot(form);
    const int framesAtClose = frameTicks, secondsAtClose = secondTicks;
    QTest::qWait(200);
    expectStill(closed, snapshot(form), "after the box, before the next Start");
    EXPECT_EQ(frameTicks, framesAtClose);
    EXPECT_EQ(secondTicks, secondsAtClose);

    // The next game starts with a fresh period: no stale tick comes early.
    const qint64 restartedAt = start();
    EXPECT_EQ(form.state.shipY, kStartY);
    TFirstTime firstFrame(form, clock, [&] { return form.state.shipY != kStartY; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstFrame.at.has_value(); }, 2000));
    EXPECT_GE(*firstFrame.at - restartedAt, kFrameIntervalMs - 1);
    EXPECT_EQ(form.state.timeLeft, kGameSeconds);
}

}  // namespace
