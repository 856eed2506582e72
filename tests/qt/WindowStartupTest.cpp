// The window as the player first meets it: its size, place and flags, the
// menu bar's items and captions, both timers stopped and no picture yet, and
// the icon built into the program. Catches a resizable or maximisable
// window, a playfield shifted under the menu bar, a native menu bar that
// moves the scoreboard away, a timer started before Start, and an icon
// missing from the resources.
#include "tests/qt/UiFakes.h"
#include "qt/Form1.h"

#include <gtest/gtest.h>

#include <QMenuBar>
#include <QScreen>

#include <string>
#include <vector>

TEST_F(Window, StartsIdleWithTheInitialStatusBar)
{
    EXPECT_EQ(form.windowTitle(), "Spindart");
    EXPECT_EQ(form.fg->size(), QSize(600, 400));
    EXPECT_EQ(form.fg->geometry().topLeft(), QPoint(0, form.MainMenu1->height()));
    EXPECT_EQ(form.size(), QSize(600, 400 + form.MainMenu1->height()));
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "the player cannot resize it";
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form.MainMenu1->isNativeMenuBar());
    const QRect screen = form.screen()->geometry();
    EXPECT_EQ(form.frameGeometry().topLeft(),
              QPoint((screen.width() - form.frameGeometry().width()) / 2,
                     (screen.height() - form.frameGeometry().height()) / 2))
        << "centred on the screen";

    const std::vector<std::string> captions{"&Start(F2)", "    Your Score:", "0", "    Hi Score:",
                                            "0",          "    Time:",        "30"};
    const QList<QAction *> items = form.MainMenu1->actions();
    ASSERT_EQ(items.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(items[i]->text().toStdString(), captions[i]);
        EXPECT_TRUE(items[i]->isEnabled());
        EXPECT_EQ(items[i]->menu(), nullptr);
    }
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

TEST(WindowIcon, IsCompiledInAt32Pixels)
{
    const QImage icon(QStringLiteral(":/icons/" SPINDART_APP_ID ".png"));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(32, 32));
    EXPECT_TRUE(icon.hasAlphaChannel());
}
