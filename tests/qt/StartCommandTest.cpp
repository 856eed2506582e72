// Start(F2): the key and the menu item start a game only between games, and
// the other items of the menu bar are labels. Catches a running game
// restarted by F2, Shift+F2 or Ctrl+F2 taken for F2, and a click on a
// number or label that does anything.
#include "tests/qt/UiFakes.h"
#include "qt/Form1.h"

#include <gtest/gtest.h>

#include <QTest>

TEST_F(Window, F2StartsAGameAndDoesNothingDuringOne)
{
    QTest::keyClick(&form, Qt::Key_F2);
    ASSERT_TRUE(playing());
    EXPECT_EQ(form.N03.Caption(), "30");
    EXPECT_EQ(form.N01.Caption(), "0");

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
