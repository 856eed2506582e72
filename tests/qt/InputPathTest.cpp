// Keys and clicks the way the window system delivers them, on the window
// rather than straight to the widget, so that shortcuts, mnemonics, focus
// and the end-of-game box's modality all take part: every input in every
// situation, as one table. Catches a modified F2 or Alt+F2 starting a game,
// the Start mnemonic ignoring Start's state, input getting past the box,
// and a mouse Start that leaves the keys elsewhere. Also the game clock's
// own input: a tick already queued when its timer is switched off.
#include "game/GameState.h"
#include "tests/qt/UiFakes.h"
#include "qt/Components.h"
#include "qt/Form1.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QMetaObject>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

namespace {

enum class TSituation { BetweenGames, DuringAGame, BoxOpen };
enum class TOutcome { StartsAGame, Steers, ChangesNothing };

// One input, pressed and later released (a click is over at once).
struct TInput {
    std::function<void(TForm1 &)> press;
    std::function<void(TForm1 &)> release;
};

TInput key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {[=](TForm1 &form) { QTest::keyPress(form.windowHandle(), k, modifiers); },
            [=](TForm1 &form) { QTest::keyRelease(form.windowHandle(), k, modifiers); }};
}

// A left click on a menu bar item, where the window system would deliver
// it: to the window, at the item's place in it.
TInput click(TMenuItem TForm1::*item)
{
    return {[=](TForm1 &form) {
                const QRect where = form.MainMenu1->actionGeometry((form.*item).Action());
                QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {},
                                  form.MainMenu1->mapTo(&form, where.center()));
            },
            [](TForm1 &) {}};
}

struct TInputCase {
    const char *name;
    TInput input;
    TSituation situation;
    TOutcome outcome;
    Qt::Key steered = Qt::Key_unknown;  // for Steers: which key
};

TInputCase row(const char *name, TInput input, TSituation situation, TOutcome outcome,
               Qt::Key steered = Qt::Key_unknown)
{
    return {name, std::move(input), situation, outcome, steered};
}

using enum TSituation;
using enum TOutcome;

const TInputCase kInputs[] = {
    row("F2_BetweenGames", key(Qt::Key_F2), BetweenGames, StartsAGame),
    row("F2_DuringAGame", key(Qt::Key_F2), DuringAGame, ChangesNothing),
    row("F2_BoxOpen", key(Qt::Key_F2), BoxOpen, ChangesNothing),
    row("ShiftF2_BetweenGames", key(Qt::Key_F2, Qt::ShiftModifier), BetweenGames, ChangesNothing),
    row("ShiftF2_DuringAGame", key(Qt::Key_F2, Qt::ShiftModifier), DuringAGame, ChangesNothing),
    row("ShiftF2_BoxOpen", key(Qt::Key_F2, Qt::ShiftModifier), BoxOpen, ChangesNothing),
    row("CtrlF2_BetweenGames", key(Qt::Key_F2, Qt::ControlModifier), BetweenGames, ChangesNothing),
    row("CtrlF2_DuringAGame", key(Qt::Key_F2, Qt::ControlModifier), DuringAGame, ChangesNothing),
    row("CtrlF2_BoxOpen", key(Qt::Key_F2, Qt::ControlModifier), BoxOpen, ChangesNothing),
    row("AltF2_BetweenGames", key(Qt::Key_F2, Qt::AltModifier), BetweenGames, ChangesNothing),
    row("AltF2_DuringAGame", key(Qt::Key_F2, Qt::AltModifier), DuringAGame, ChangesNothing),
    row("AltF2_BoxOpen", key(Qt::Key_F2, Qt::AltModifier), BoxOpen, ChangesNothing),
    row("AltS_BetweenGames", key(Qt::Key_S, Qt::AltModifier), BetweenGames, StartsAGame),
    row("AltS_DuringAGame", key(Qt::Key_S, Qt::AltModifier), DuringAGame, ChangesNothing),
    row("AltS_BoxOpen", key(Qt::Key_S, Qt::AltModifier), BoxOpen, ChangesNothing),
    row("ClickStart_BetweenGames", click(&TForm1::New1), BetweenGames, StartsAGame),
    row("ClickStart_DuringAGame", click(&TForm1::New1), DuringAGame, ChangesNothing),
    row("ClickStart_BoxOpen", click(&TForm1::New1), BoxOpen, ChangesNothing),
    row("ClickLabel_BetweenGames", click(&TForm1::YourScore1), BetweenGames, ChangesNothing),
    row("ClickLabel_DuringAGame", click(&TForm1::HiScore1), DuringAGame, ChangesNothing),
    row("ClickLabel_BoxOpen", click(&TForm1::N03), BoxOpen, ChangesNothing),
    row("Left_BetweenGames", key(Qt::Key_Left), BetweenGames, Steers, Qt::Key_Left),
    row("Left_DuringAGame", key(Qt::Key_Left), DuringAGame, Steers, Qt::Key_Left),
    row("Left_BoxOpen", key(Qt::Key_Left), BoxOpen, ChangesNothing),
    row("Space_BetweenGames", key(Qt::Key_Space), BetweenGames, Steers, Qt::Key_Space),
    row("Space_DuringAGame", key(Qt::Key_Space), DuringAGame, Steers, Qt::Key_Space),
    row("Space_BoxOpen", key(Qt::Key_Space), BoxOpen, ChangesNothing),
};

// What an input could change. Frames of the running game may move the ship
// and place a target meanwhile; none of these.
struct TObserved {
    bool startEnabled;
    bool frameTimer;
    bool secondTimer;
    TTurn turn;
    bool thrustOff;
    std::int32_t score;
    std::int32_t timeLeft;
    QWidget *modal;

    bool operator==(const TObserved &) const = default;
};

TObserved observe(const TForm1 &form)
{
    return {form.New1.Enabled(), form.Timer1->Enabled(), form.Timer2->Enabled(),
            form.state.turn,     form.state.thrustOff,   form.state.score,
            form.state.timeLeft, QApplication::activeModalWidget()};
}

void PrintTo(const TObserved &o, std::ostream *os)
{
    *os << "{Start " << o.startEnabled << ", timers " << o.frameTimer << o.secondTimer << ", turn "
        << int(o.turn) << ", thrust off " << o.thrustOff << ", score " << o.score << ", time "
        << o.timeLeft << ", box " << (o.modal ? "open" : "closed") << "}";
}

class InputPath : public Window, public ::testing::WithParamInterface<TInputCase> {
protected:
    // Sends the input and checks the outcome; in the box's case from inside
    // the box's own event loop, opened by the game's last second.
    void sendAndCheck()
    {
        const TInputCase &c = GetParam();
        if (c.situation != BoxOpen) {
            check(c);
            return;
        }
        form.New1Click();
        form.state.timeLeft = 1;
        bool checked = false;
        QTimer::singleShot(0, &form, [&] {
            checked = true;
            EXPECT_TRUE(form.MessageOpen());
            check(c);
            if (QWidget *box = QApplication::activeModalWidget())
                box->close();
        });
        form.Timer2Timer();
        EXPECT_TRUE(checked);
        EXPECT_FALSE(form.MessageOpen());
        EXPECT_FALSE(playing()) << "nothing was left over to start a game after the box";
    }

    void check(const TInputCase &c)
    {
        if (c.situation == DuringAGame) {
            form.New1Click();
            form.state.timeLeft = 17;  // a restart would put it back to 30
            form.state.score = 4;
        }
        form.state.turn = tuNone;
        form.state.thrustOff = true;
        const TObserved before = observe(form);
        ASSERT_EQ(before.modal != nullptr, c.situation == BoxOpen);

        c.input.press(form);
        const TObserved after = observe(form);
        switch (c.outcome) {
        case StartsAGame:
            EXPECT_TRUE(playing());
            EXPECT_EQ(form.state.timeLeft, 30);
            EXPECT_EQ(form.N03.Caption(), "30");
            break;
        case Steers: {
            TObserved expected = before;
            if (c.steered == Qt::Key_Left)
                expected.turn = tuLeft;
            else
                expected.thrustOff = false;
            EXPECT_EQ(after, expected);
            break;
        }
        case ChangesNothing:
            EXPECT_EQ(after, before);
            break;
        }
        c.input.release(form);
    }
};

}  // namespace

TEST_P(InputPath, DoesWhatItShould)
{
    sendAndCheck();
}

INSTANTIATE_TEST_SUITE_P(Window, InputPath, ::testing::ValuesIn(kInputs), TCaseName{});

TEST_F(Window, AfterAClickOnStartTheKeysSteerAtOnce)
{
    click(&TForm1::New1).press(form);
    ASSERT_TRUE(playing());
    QTest::keyPress(form.windowHandle(), Qt::Key_Left);
    EXPECT_EQ(form.state.turn, tuLeft) << "the keys went somewhere else";
    QTest::keyPress(form.windowHandle(), Qt::Key_Space);
    EXPECT_FALSE(form.state.thrustOff);
    QTest::keyRelease(form.windowHandle(), Qt::Key_Space);
    QTest::keyRelease(form.windowHandle(), Qt::Key_Left);
    EXPECT_EQ(form.state.turn, tuNone);
    EXPECT_TRUE(form.state.thrustOff);
}

TEST(GameClock, ATickQueuedBeforeTheTimerIsSwitchedOffReachesNoHandler)
{
    int ticks = 0;
    TTimer timer(3600 * 1000, [&] { ++ticks; });  // no tick of its own during the test
    timer.SetEnabled(true);
    // A tick waiting in the event loop, as when the timer's expiry was seen
    // before the handler that switches it off ran.
    auto queueTick = [&] {
        ASSERT_TRUE(QMetaObject::invokeMethod(const_cast<QTimer *>(&timer.Timer()), "timeout",
                                              Qt::QueuedConnection));
    };

    queueTick();
    QCoreApplication::processEvents();
    ASSERT_EQ(ticks, 1) << "a queued tick of a running timer does reach the handler";

    queueTick();
    timer.SetEnabled(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, 1);
}
