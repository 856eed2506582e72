// The window as a screen reader reads it, asked in-process: the menu bar
// named after the game lists Start and three numbers that say what they
// count, only Start can be pressed, the labels are not listed on their own,
// the playfield is a graphic, a greyed Start cannot be pressed. Catches a
// number read bare, a label read with its spaces or listed twice, a label
// or number that offers a press. The events the game sends reach no
// in-process handler on the offscreen platform: they are checked over the
// real AT-SPI bus, in tests/e2e/test_accessibility.py.
#include "tests/qt/UiFakes.h"
#include "qt/Form1.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>

namespace {

QAccessibleInterface *readerOf(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

struct TItemCase {
    const char *name;
    TMenuItem TForm1::*item;
    QAccessible::Role role;
    const char *read;  // its name on a new window
    bool pressable;
    int listedAt;      // its place among the bar's children; -1: not listed
};

class ReadItem : public Window, public ::testing::WithParamInterface<TItemCase> {};

TEST_P(ReadItem, HasItsRoleNameAndActions)
{
    const TItemCase &c = GetParam();
    QAction *action = (form.*c.item).Action();
    QAccessibleInterface *item = readerOf(action);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->role(), c.role);
    EXPECT_EQ(item->text(QAccessible::Name), QString::fromUtf8(c.read));
    QAccessibleActionInterface *actions = item->actionInterface();
    EXPECT_EQ(actions ? actions->actionNames() : QStringList(),
              c.pressable ? QStringList{QAccessibleActionInterface::pressAction()} : QStringList());

    QAccessibleInterface *bar = readerOf(form.MainMenu1);
    EXPECT_EQ(bar->indexOfChild(item), c.listedAt);
    if (c.listedAt >= 0) {
        EXPECT_EQ(bar->child(c.listedAt), item);
        EXPECT_EQ(item->parent(), bar);
    }
}

const TItemCase kItems[] = {
    // name          item                  role                     read               press  listed
    {"Start",        &TForm1::New1,       QAccessible::MenuItem,   "Start(F2)",       true,  0},
    {"ScoreLabel",   &TForm1::YourScore1, QAccessible::StaticText, "Your Score:",     false, -1},
    {"Score",        &TForm1::N01,        QAccessible::StaticText, "Your Score: 0",   false, 1},
    {"HiScoreLabel", &TForm1::HiScore1,   QAccessible::StaticText, "Hi Score:",       false, -1},
    {"HiScore",      &TForm1::N02,        QAccessible::StaticText, "Hi Score: 0",     false, 2},
    {"TimeLabel",    &TForm1::Time1,      QAccessible::StaticText, "Time:",           false, -1},
    {"Time",         &TForm1::N03,        QAccessible::StaticText, "Time: 30",        false, 3},
};

INSTANTIATE_TEST_SUITE_P(Accessibility, ReadItem, ::testing::ValuesIn(kItems), TCaseName{});

TEST_F(Window, MenuBarAndPlayfieldAreNamed)
{
    QAccessibleInterface *bar = readerOf(form.MainMenu1);
    EXPECT_EQ(bar->role(), QAccessible::MenuBar);
    EXPECT_EQ(bar->text(QAccessible::Name), "Spindart");
    EXPECT_EQ(bar->childCount(), 4) << "Start and the three numbers, no label on its own";

    QAccessibleInterface *field = readerOf(form.fg);
    EXPECT_EQ(field->role(), QAccessible::Graphic);
    EXPECT_EQ(field->text(QAccessible::Name), "Playfield");
}

TEST_F(Window, StartPressedByAScreenReaderStartsAGameOnlyBetweenGames)
{
    QAccessibleInterface *start = readerOf(form.New1.Action());
    EXPECT_FALSE(start->state().disabled);
    start->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(playing()) << "pressing Start started no game";
    EXPECT_TRUE(start->state().disabled);
    form.state.timeLeft = 12;
    start->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(form.state.timeLeft, 12) << "pressing the greyed Start restarted the game";
}

}  // namespace
