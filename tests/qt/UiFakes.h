// What the window tests share that needs Qt: a lenient scripted random
// source for a window, the three colours of the playfield, the end-of-game
// text as the box lays it out, and a window shown and active. The game-level
// doubles and helpers live in tests/game/GameFakes.h.
#pragma once

#include "tests/game/GameFakes.h"
#include "qt/Form1.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QMenuBar>
#include <QString>
#include <QTest>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>

// A window's random source: the queued numbers, then 0 for ever, since the
// window's own timers may run more frames than a test planned for.
inline std::unique_ptr<TRandomSource> LenientRandom(std::initializer_list<std::int32_t> numbers)
{
    return std::make_unique<TScriptedRandom>(TWhenDry::GiveZero, numbers);
}

inline const QColor kBlack(0, 0, 0);
inline const QColor kRed(255, 0, 0);
inline const QColor kAqua(0, 255, 255);

inline QColor pixel(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

// The end-of-game message as the box shows it: the carriage returns become
// line breaks.
inline QString TimeUpBoxText(std::u16string_view digits)
{
    return QString::fromUtf16(kTimeUpLine.data(), kTimeUpLine.size()) + QStringLiteral("\n\nYour Score:")
           + QString::fromUtf16(digits.data(), digits.size());
}

// Shows the window and makes it the active one, as a player's would be.
inline void ShowAndActivate(QWidget &window)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// A game is running: Start disabled, both timers on.
inline bool Playing(const TForm1 &form)
{
    return !form.New1.Enabled() && form.Timer1->Enabled() && form.Timer2->Enabled();
}

// The window shown and active, with four numbers queued that put the first
// target at (136, 236).
class Window : public ::testing::Test {
protected:
    void SetUp() override { ShowAndActivate(form); }

    bool playing() const { return Playing(form); }

    void clickItem(const TMenuItem &item)
    {
        const QRect where = form.MainMenu1->actionGeometry(item.Action());
        QTest::mouseClick(form.MainMenu1, Qt::LeftButton, {}, where.center());
    }

    TForm1 form{LenientRandom({100, 200, 300, 150})};
};
