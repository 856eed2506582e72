// Keys released in another window never come back to ours. Without letting
// go of them when the window loses the keyboard, a Left held while another
// window took the focus would turn the ship for ever. Keys travel the
// window-system path here, as a player's do.
#include "tests/qt/UiFakes.h"

#include "game/GameState.h"
#include "game/SteeringKeys.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

class FocusLoss : public Window {
protected:
    void press(Qt::Key key) { QTest::keyPress(form.windowHandle(), key); }

    // Another window of ours takes the keyboard, as another program's would.
    void focusElsewhere()
    {
        other.setWindowTitle(QStringLiteral("another window"));
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        ASSERT_FALSE(form.isActiveWindow());
    }

    void focusBack()
    {
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    QWidget other;
};

TEST_F(FocusLoss, LetsGoOfTheHeldTurnAndThrust)
{
    form.New1Click();
    press(Qt::Key_Left);
    press(Qt::Key_Space);
    ASSERT_EQ(form.state.turn, tuLeft);
    ASSERT_FALSE(form.state.thrustOff);

    focusElsewhere();
    EXPECT_EQ(form.state.turn, tuNone) << "as if Left's key-up had arrived";
    EXPECT_TRUE(form.state.thrustOff) << "as if Space's key-up had arrived";

    // The player lets go in the other window and comes back: still nothing.
    QTest::keyRelease(other.windowHandle(), Qt::Key_Left);
    focusBack();
    const std::int32_t heading = form.state.heading;
    form.Timer1Timer();
    EXPECT_EQ(form.state.heading, heading) << "the ship no longer turns";
}

TEST_F(FocusLoss, LetsGoOnlyOfWhatIsHeld)
{
    // Left went down and up; Right is the one still held. Letting go of Right
    // stops the turn; nothing pretends Left is down.
    press(Qt::Key_Left);
    QTest::keyRelease(form.windowHandle(), Qt::Key_Left);
    press(Qt::Key_Right);
    ASSERT_EQ(form.state.turn, tuRight);

    focusElsewhere();
    EXPECT_EQ(form.state.turn, tuNone);
    EXPECT_TRUE(form.Keys().HeldBy(vkLeft, TInputSource::Keyboard) == false);
}

TEST_F(FocusLoss, KeepingTheFocusChangesNothing)
{
    form.New1Click();
    // The frames are stepped by hand: on a busy machine the real 30 ms tick
    // could come in during processEvents and add a fourth turn.
    form.Timer1->SetEnabled(false);
    press(Qt::Key_Left);
    for (int frame = 0; frame < 3; ++frame)
        form.Timer1Timer();
    QApplication::processEvents();
    EXPECT_EQ(form.state.turn, tuLeft) << "no key-up, no letting go";
    EXPECT_EQ(form.state.heading, 9);
}

TEST_F(FocusLoss, UnderTheEndOfGameBoxTheGameHearsNothing)
{
    // The box takes the keyboard when a game ends; the game takes no key-ups
    // then, so a held key keeps its field until the next Start resets it.
    form.New1Click();
    press(Qt::Key_Left);
    form.state.timeLeft = 1;
    bool checked = false;
    QTimer::singleShot(0, &form, [&] {
        checked = true;
        EXPECT_TRUE(form.MessageOpen());
        EXPECT_EQ(form.state.turn, tuLeft);
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    form.Timer2Timer();
    ASSERT_TRUE(checked);
    EXPECT_FALSE(form.Keys().Held(vkLeft)) << "nothing left held to release twice later";
}

}  // namespace
