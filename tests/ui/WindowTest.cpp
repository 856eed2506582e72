// The window as the player meets it: start-up, Start, keys and frames.
#include "game/GameState.h"
#include "tests/ui/UiFakes.h"
#include "ui/Form1.h"

#include <gtest/gtest.h>

#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <string>
#include <vector>

namespace {

// GoogleTest builds a fresh fixture for each test, so the form, its scores and its queue of
// numbers never carry over from one test to the next.
class Window : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body. Waiting for activation matters to the tests that
    // send keys, because Qt matches window shortcuts only in an active window.
    void SetUp() override
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    // All three signs must agree, so a start that greys the item but leaves one timer stopped does
    // not count as playing.
    bool playing() const
    {
        return !form.New1.Enabled() && form.Timer1->Enabled() && form.Timer2->Enabled();
    }

    // Clicks the menu bar at the middle of the item's rectangle, as a mouse would, so a disabled
    // item gets the chance to refuse the click.
    void clickItem(const TMenuItem &item)
    {
        const QRect where = form.MainMenu1->actionGeometry(item.Action());
        QTest::mouseClick(form.MainMenu1, Qt::LeftButton, {}, where.center());
    }

    TForm1 form{queuedRandom({100, 200, 300, 150})};
};

}  // namespace

TEST_F(Window, StartsIdleWithTheInitialStatusBar)
{
    EXPECT_EQ(form.windowTitle(), "Spindart");
    EXPECT_EQ(form.fg->size(), QSize(600, 400));
    EXPECT_EQ(form.fg->geometry().topLeft(), QPoint(0, form.MainMenu1->height()));
    EXPECT_EQ(form.size(), QSize(600, 400 + form.MainMenu1->height()));
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "the player cannot resize it";
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    // A native bar would sit outside the window, and the heights added above would no longer
    // describe its layout.
    EXPECT_FALSE(form.MainMenu1->isNativeMenuBar());
    const QRect screen = form.screen()->geometry();
    EXPECT_EQ(form.frameGeometry().topLeft(),
              QPoint((screen.width() - form.frameGeometry().width()) / 2,
                     (screen.height() - form.frameGeometry().height()) / 2))
        << "centred on the screen";

    const std::vector<std::string> captions{"&Start(F2)", "    Your Score:", "0", "    Hi Score:",
                                            "0",          "    Time:",        "30"};
    const QList<QAction *> items = form.MainMenu1->actions();
    // The loop below indexes the list up to 6, so a wrong count has to stop the test here.
    ASSERT_EQ(items.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(items[i]->text().toStdString(), captions[i]);
        EXPECT_TRUE(items[i]->isEnabled());
        EXPECT_EQ(items[i]->menu(), nullptr);
    }
    // These compare pointers: the form's items must be the very actions in the bar, not others
    // with equal captions.
    EXPECT_EQ(items[0], form.New1.Action());
    EXPECT_EQ(items[6], form.N03.Action());
    EXPECT_FALSE(form.Timer1->Enabled());
    EXPECT_FALSE(form.Timer2->Enabled());
    EXPECT_EQ(form.Timer1->Interval(), 30);
    EXPECT_EQ(form.Timer2->Interval(), 1000);
    EXPECT_EQ(form.state.hiScore, 0);
    EXPECT_EQ(form.state.sinTable[6], 4.0f);
    EXPECT_FALSE(form.fg->HasPicture());
}

TEST(ApplicationIcon, IsCompiledInAt32Pixels)
{
    const QImage icon(QStringLiteral(":/icons/games.spindart.Spindart.png"));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(32, 32));
    EXPECT_TRUE(icon.hasAlphaChannel());
}

TEST_F(Window, F2StartsAGameAndDoesNothingDuringOne)
{
    QTest::keyClick(&form, Qt::Key_F2);
    ASSERT_TRUE(playing());
    EXPECT_EQ(form.N03.Caption(), "30");
    EXPECT_EQ(form.N01.Caption(), "0");

    // Neither value is what a new game starts with, so a restart would show as 17 going back to 30
    // and 4 back to 0.
    form.state.timeLeft = 17;
    form.state.score = 4;
    QTest::keyClick(&form, Qt::Key_F2);
    EXPECT_EQ(form.state.timeLeft, 17) << "a running game is not restarted";
    EXPECT_EQ(form.state.score, 4);
    clickItem(form.New1);
    EXPECT_EQ(form.state.timeLeft, 17) << "the greyed Start item does nothing";
}

TEST_F(Window, ModifiedF2DoesNotStartAGame)
{
    QTest::keyClick(&form, Qt::Key_F2, Qt::ShiftModifier);
    QTest::keyClick(&form, Qt::Key_F2, Qt::ControlModifier);
    EXPECT_TRUE(form.New1.Enabled());
    EXPECT_FALSE(form.Timer1->Enabled());
}

TEST_F(Window, ClickingStartStartsAGame)
{
    clickItem(form.New1);
    EXPECT_TRUE(playing());
}

// The items share one form, so a game started by an early click would also fail the checks for the
// items after it.
TEST_F(Window, ClickingALabelOrNumberDoesNothing)
{
    for (const TMenuItem *item : {&form.YourScore1, &form.N01, &form.HiScore1, &form.N02,
                                  &form.Time1, &form.N03}) {
        const QString before = item->Caption();
        clickItem(*item);
        EXPECT_EQ(item->Caption(), before);
        EXPECT_TRUE(form.New1.Enabled());
        EXPECT_FALSE(form.Timer1->Enabled());
    }
}

// The latest arrow pressed wins: Right takes over while Left is held, and letting go of Left then
// changes nothing. Only the release of the arrow that steers ends the turn.
TEST_F(Window, KeysReachTheSteering)
{
    QTest::keyPress(&form, Qt::Key_Left);
    EXPECT_EQ(form.state.turn, tuLeft);
    QTest::keyPress(&form, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(form.state.turn, tuRight);
    QTest::keyRelease(&form, Qt::Key_Left);
    EXPECT_EQ(form.state.turn, tuRight);
    QTest::keyRelease(&form, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(form.state.turn, tuNone);

    QTest::keyPress(&form, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(form.state.thrustOff);
    QTest::keyRelease(&form, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(form.state.thrustOff);

    // Keypad arrows with Num Lock off are the same keys.
    QTest::keyPress(&form, Qt::Key_Left, Qt::KeypadModifier);
    EXPECT_EQ(form.state.turn, tuLeft);
}

TEST_F(Window, AHeldKeyRepeatsItsKeyDownAndReleasesOnce)
{
    // What X11 sends for a held Space: press, then release+press pairs
    // flagged as auto-repeats, then a plain release.
    auto send = [this](QEvent::Type type, bool autoRepeat) {
        // The event is built by hand to set its last argument, the auto-repeat flag.
        QKeyEvent e(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), autoRepeat);
        // sendEvent delivers before it returns, so the state can be checked at once and the event
        // may live on the stack.
        QApplication::sendEvent(&form, &e);
    };
    send(QEvent::KeyPress, false);
    for (int i = 0; i < 5; ++i) {
        send(QEvent::KeyRelease, true);
        EXPECT_FALSE(form.state.thrustOff) << "an auto-repeat release is not a release";
        send(QEvent::KeyPress, true);
        EXPECT_FALSE(form.state.thrustOff);
    }
    send(QEvent::KeyRelease, false);
    EXPECT_TRUE(form.state.thrustOff);
}

// Letting go of Right stops the turn although Left is still down. The turn to the left resumes
// only with the next repeated Left press, so dropping repeats would leave the held key dead.
TEST_F(Window, RepeatedKeyDownsTurnAgainAfterTheOtherArrowWasReleased)
{
    QTest::keyPress(&form, Qt::Key_Left);
    QTest::keyPress(&form, Qt::Key_Right);
    QTest::keyRelease(&form, Qt::Key_Right);
    EXPECT_EQ(form.state.turn, tuNone);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&form, &repeat);
    EXPECT_EQ(form.state.turn, tuLeft);
}

// Calls the handlers directly, so the frames are stepped by the test and not by the clock.
TEST_F(Window, FrameHandlerStepsThenDraws)
{
    form.New1Click();
    form.Timer1Timer();
    // The queued numbers put the first target at (136, 236).
    EXPECT_EQ(form.state.targetX, 136);
    EXPECT_EQ(form.state.targetY, 236);
    ASSERT_TRUE(form.fg->HasPicture());
    const QImage &frame = form.fg->Picture();
    EXPECT_EQ(pixel(frame, 136, 236), kRed);
    EXPECT_EQ(pixel(frame, 300, 364), kAqua);
    EXPECT_EQ(pixel(frame, 10, 10), kBlack);

    // A pickup shows the new score before the frame that takes it is drawn,
    // and that frame still draws the target it took.
    form.state.shipX = 330;
    form.state.shipY = 200;
    form.state.targetX = 340;
    form.state.targetY = 210;
    form.Timer1Timer();
    EXPECT_EQ(form.N01.Caption(), "1");
    EXPECT_EQ(pixel(form.fg->Picture(), 346, 210), kRed);
    // The step has already zeroed targetX, so the red pixel above shows that the drawing used the
    // position from before the pickup.
    EXPECT_EQ(form.state.targetX, 0);
}

TEST_F(Window, TheNextGameKeepsTheLastFrameUntilItsFirstFrame)
{
    form.New1Click();
    form.Timer1Timer();
    // This must be a copy: with a reference, the checks below would compare the picture with
    // itself.
    const QImage last = form.fg->Picture();
    // With one second left, the single clock tick below ends the game.
    form.state.timeLeft = 1;
    form.state.score = 0;
    // Queued before the tick because the end-of-game box is modal and holds up the call that opens
    // it. The callback runs in the box's own event loop and closes it; without it the test would
    // wait there.
    QTimer::singleShot(0, [] {
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    form.Timer2Timer();
    EXPECT_EQ(form.fg->Picture(), last);
    form.New1Click();
    EXPECT_EQ(form.fg->Picture(), last) << "starting a game draws nothing";
    // The time back at 30 proves that the second game did start, so the unchanged picture is not
    // just the result of a start that failed.
    EXPECT_EQ(form.N03.Caption(), "30");
}
