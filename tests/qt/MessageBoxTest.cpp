// The end-of-game box, opened by the last second of a game: its text, one
// OK button that Enter and Esc both press, and the game already over behind
// it. Catches carriage returns that a style does not break on, a box opened
// while the timers still run, a best score shown only after the box, and a
// font without the Japanese line.
#include "tests/qt/UiFakes.h"
#include "qt/Form1.h"
#include "qt/MessageBox.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs `look` on the box once it is open, then closes it with `closeKey`.
void whenBoxOpens(std::function<void(QMessageBox &)> look, Qt::Key closeKey = Qt::Key_Return,
                  int delayMs = 0)
{
    QTimer::singleShot(delayMs, [look, closeKey] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return whenBoxOpens(look, closeKey, 5);
        look(*box);
        QTest::keyClick(box, closeKey);
    });
}

}  // namespace

TEST(EndOfGame, BoxShowsTheScoreAfterBothTimersStopped)
{
    TForm1 form(LenientRandom({}));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.New1Click();
    form.state.score = 7;
    form.state.hiScore = 5;
    form.state.timeLeft = 1;

    bool looked = false;
    whenBoxOpens([&](QMessageBox &box) {
        looked = true;
        EXPECT_EQ(box.windowTitle(), "Spindart");
        EXPECT_EQ(box.icon(), QMessageBox::NoIcon);
        EXPECT_EQ(box.text(), TimeUpBoxText(u"7"));
        ASSERT_EQ(box.buttons().size(), 1);
        EXPECT_EQ(box.buttons()[0]->text().remove('&'), "OK");
        EXPECT_EQ(box.defaultButton(), box.buttons()[0]);
        EXPECT_EQ(box.escapeButton(), box.buttons()[0]);
        EXPECT_TRUE(box.isModal());
        EXPECT_FALSE(form.Timer1->Enabled());
        EXPECT_FALSE(form.Timer2->Enabled());
        EXPECT_TRUE(form.New1.Enabled());
        EXPECT_EQ(form.N03.Caption(), "0");
        EXPECT_EQ(form.N02.Caption(), "7");
    });
    form.Timer2Timer();
    EXPECT_TRUE(looked);
    EXPECT_EQ(form.state.hiScore, 7);
    EXPECT_EQ(form.N01.Caption(), "0");  // never written by this test's frames
}

TEST(EndOfGame, EscapeClosesTheBoxToo)
{
    TForm1 form(LenientRandom({}));
    form.show();
    form.New1Click();
    form.state.timeLeft = 1;
    whenBoxOpens([](QMessageBox &) {}, Qt::Key_Escape);
    form.Timer2Timer();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(form.New1.Enabled());
}

TEST(EndOfGame, CarriageReturnsBecomeLineBreaks)
{
    EXPECT_EQ(MessageBoxText(QString::fromUtf16(u"a\r\rb")), "a\n\nb");
}

TEST(EndOfGame, BoxFontCoversTheJapaneseLine)
{
    bool looked = false;
    whenBoxOpens([&](QMessageBox &box) {
        looked = true;
        const QLabel *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        const QStringList families = label->font().families();
        for (char16_t c : kTimeUpLine) {
            bool covered = false;
            for (const QString &family : families) {
                QFont font(label->font());
                font.setFamily(family);
                covered = covered || QFontMetrics(font).inFont(QChar(c));
            }
            EXPECT_TRUE(covered) << "no font among " << families.join(", ").toStdString()
                                 << " draws U+" << std::hex << int(c);
        }
    });
    ShowGameMessage(nullptr, QString::fromStdU16String(TimeUpMessage("3")));
    EXPECT_TRUE(looked);
}
