// Keys through the window to the steering: arrows and Space with or without
// modifiers, keypad arrows, and the auto-repeats of a held key. Catches a
// modifier that hides a key, an auto-repeat release taken for a release,
// and repeats dropped that the rules need after the other arrow went up.
#include "game/GameState.h"
#include "tests/qt/UiFakes.h"
#include "qt/Form1.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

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
        QKeyEvent e(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), autoRepeat);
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
