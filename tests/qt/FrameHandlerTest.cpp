// The frame timer's handler: one step of the rules, then the picture drawn,
// with the score caption already updated by a pickup in that frame; and a
// new game that shows the last picture until its own first frame. Catches a
// picture drawn before the step, a taken target missing from the frame that
// took it, and a Start that clears or draws the playfield.
#include "tests/qt/UiFakes.h"
#include "qt/Form1.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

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
    EXPECT_EQ(form.state.targetX, 0);
}

TEST_F(Window, TheNextGameKeepsTheLastFrameUntilItsFirstFrame)
{
    form.New1Click();
    form.Timer1Timer();
    const QImage last = form.fg->Picture();
    form.state.timeLeft = 1;
    form.state.score = 0;
    QTimer::singleShot(0, [] {
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    form.Timer2Timer();
    EXPECT_EQ(form.fg->Picture(), last);
    form.New1Click();
    EXPECT_EQ(form.fg->Picture(), last) << "starting a game draws nothing";
    EXPECT_EQ(form.N03.Caption(), "30");
}
