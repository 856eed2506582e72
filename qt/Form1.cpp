#include "qt/Form1.h"

#include "game/FrameStep.h"
#include "game/GameClock.h"
#include "game/Playfield.h"
#include "game/SteeringKeys.h"
#include "midend/FormParts.h"
#include "midend/FrameDrawing.h"
#include "qt/Gamepad.h"
#include "qt/KeyMap.h"
#include "qt/MessageBox.h"
#include "qt/ScreenPlacement.h"
#include "qt/linux/X11CloseRequest.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>

namespace {

QAction *addItem(QMenuBar *bar, const char *caption)
{
    return bar->addAction(QString::fromUtf8(caption));
}

}  // namespace

TForm1::TForm1(std::unique_ptr<TRandomSource> random, QWidget *parent)
    : QMainWindow(parent),
      MainMenu1(new TStatusMenuBar(this)),
      fg(new TImage(kFieldWidth, kFieldHeight, this)),
      Timer1(new TTimer(kFrameIntervalMs, [this] { Timer1Timer(); }, this)),
      bg(new TImage(kFieldWidth, kFieldHeight, this)),
      New1(addItem(MainMenu1, "&Start(F2)")),
      YourScore1(addItem(MainMenu1, "    Your Score:")),
      N01(addItem(MainMenu1, "0")),
      HiScore1(addItem(MainMenu1, "    Hi Score:")),
      N02(addItem(MainMenu1, "0")),
      Time1(addItem(MainMenu1, "    Time:")),
      N03(addItem(MainMenu1, "30")),
      Timer2(new TTimer(kSecondIntervalMs, [this] { Timer2Timer(); }, this)),
      random_(random ? std::move(random) : std::make_unique<TStdRandomSource>()),
      keys_([this](std::uint16_t key) { FormKeyDown(key, QGuiApplication::keyboardModifiers()); },
            [this](std::uint16_t key) { FormKeyUp(key, QGuiApplication::keyboardModifiers()); })
{
    setWindowTitle(QStringLiteral("Spindart"));
    // Fixed frame: minimise and close, but no maximise and no resizing.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);

    // Inside the window always: a global menu bar would drop plain
    // top-level actions, and these are the whole status display.
    MainMenu1->setNativeMenuBar(false);
    setMenuBar(MainMenu1);

    // For a screen reader: each number read with its label, the score
    // politely as it changes, the time and the best score only when asked
    // for (every second would talk over the game); the playfield a graphic.
    MainMenu1->setAccessibleName(windowTitle());
    MainMenu1->ReadAsOne(YourScore1.Action(), N01.Action(), TSpoken::Politely);
    MainMenu1->ReadAsOne(HiScore1.Action(), N02.Action(), TSpoken::OnRequest);
    MainMenu1->ReadAsOne(Time1.Action(), N03.Action(), TSpoken::OnRequest);
    fg->setAccessibleName(QStringLiteral("Playfield"));

    New1.Action()->setShortcut(QKeySequence(Qt::Key_F2));
    New1.Action()->setShortcutContext(Qt::WindowShortcut);
    connect(New1.Action(), &QAction::triggered, this, [this] { New1Click(); });

    setCentralWidget(fg);
    bg->setVisible(false);  // the off-screen picture is never shown
    fg->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::StrongFocus);

    FormCreate();
    gamepad_ = std::make_unique<TGamepad>(*this);
    refresh_.SetStepWillDraw([this](TRefreshClock::TClock::time_point refresh) {
        // With time to spare for its picture to reach the compositor; a
        // step running late still comes within a millisecond or two.
        constexpr auto kSpare = std::chrono::milliseconds(4);
        const auto due = phase_.NextStepDue();
        const auto now = TRefreshClock::TClock::now();
        return due && *due + kSpare <= refresh && *due + kSpare >= now;
    });
}

TForm1::~TForm1() = default;

void TForm1::FormCreate()
{
    // The playfield is the whole client area below the menu bar. The
    // picture sizes itself to the screen's scale; the window follows it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    InitGame(state, *random_);
}

void TForm1::New1Click()
{
    StartGame(state, *this);
}

void TForm1::Timer1Timer()
{
    phase_.Stepped(TStepPhase::TClock::now());
    const TFrameResult shown = StepFrame(state, *random_, *this);
    lastShown_ = shown;
    DrawFrame(state, shown, *bg, *fg);
    // On Wayland a step's picture goes out at once, as the picture for the
    // refresh that will show it, the step under way by then; where the
    // clock draws nothing (a window it does not take as shown), as it is.
    if (refresh_.OnFrameCallbacks()) {
        refresh_.DrawForComingRefresh();
        fg->Present();
    }
}

bool TForm1::RefreshBetweenSteps(TRefreshClock::TClock::time_point at)
{
    // Until this game's first step, the field keeps the last game's picture.
    if (!Timer1->Enabled() || !lastShown_)
        return false;
    const auto before = fg->Presentations();
    DrawBetweenSteps(state, *lastShown_, phase_.Fraction(at), *bg, *fg);
    fg->Present();
    return fg->Presentations() != before;
}

void TForm1::Timer2Timer()
{
    TickSecond(state, *this);
}

void TForm1::FormKeyDown(std::uint16_t &Key, Qt::KeyboardModifiers)
{
    SteerKeyDown(state, Key);
}

void TForm1::FormKeyUp(std::uint16_t &Key, Qt::KeyboardModifiers)
{
    SteerKeyUp(state, Key);
}

void TForm1::SetCaption(TStatusItem item, std::string_view text)
{
    StatusItem(*this, item)
        .SetCaption(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void TForm1::SetEnabled(TSwitch what, bool enabled)
{
    SetPartEnabled(*this, what, enabled);
    if (what != TSwitch::Timer1)
        return;
    // The refreshes draw while the steps run, and a new game takes its
    // phase afresh from its own first step. A step's own picture is held
    // back while they do (the last one of a game goes at once, before the
    // end-of-game box): on X11, where a picture shows the moment it
    // arrives, until the next refresh; on Wayland, where the compositor
    // shows the latest one at each refresh, until the step has drawn the
    // picture for that refresh, which goes at once.
    phase_.Stopped();
    lastShown_.reset();
    refresh_.SetRunning(enabled);
    fg->HoldPresenting(enabled);
}

void TForm1::ShowMessage(std::u16string_view text)
{
    controls_.BoxOpened();
    ShowGameMessage(this, QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    controls_.BoxClosed();
    if (closeAfterMessage_) {
        // The player closed the window while the box was up: the box is
        // gone, now the window goes too, and with it the program.
        close();
        return;
    }
    // Keys go to the game again once the box is gone.
    activateWindow();
    setFocus();
}

void TForm1::keyPressEvent(QKeyEvent *event)
{
    // Start's shortcut takes F2 alone while Start is offered, and Qt's focus
    // chain takes Tab; what is left of either, the controls keep from the
    // steering.
    const bool alone = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    controls_.KeyDown(ToVirtualKey(*event), alone);
    event->accept();
}

void TForm1::keyReleaseEvent(QKeyEvent *event)
{
    // Qt reports each auto-repeat as a release and a press; only the press
    // counts, so a held key gives repeated key-downs and one key-up.
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    controls_.KeyUp(ToVirtualKey(*event));
}

bool TForm1::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    // A window blocked by a modal box ignores close requests. Closing the
    // game window is still what the player asked for: close the box first
    // (as its OK would), and the window once the box has returned.
    if (controls_.BoxOpen() && !closeAfterMessage_ && IsX11CloseRequest(eventType, message)) {
        closeAfterMessage_ = true;
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
        return true;
    }
    return QMainWindow::nativeEvent(eventType, message, result);
}

void TForm1::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || isActiveWindow())
        return;
    controls_.FocusLost();
}

bool TForm1::ChooseStart()
{
    // The menu's own action, so Start from a pad does exactly what F2 and a
    // click do, and nothing while a game runs.
    QAction *start = New1.Action();
    if (!start->isEnabled())
        return false;
    start->trigger();
    return true;
}

void TForm1::CloseBox()
{
    QWidget *box = QApplication::activeModalWidget();
    if (auto *message = qobject_cast<QMessageBox *>(box); message && message->defaultButton())
        message->defaultButton()->click();
    else if (auto *dialog = qobject_cast<QDialog *>(box))
        dialog->accept();
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    // Centred on the screen at first show; the player may move it after.
    CentreOnScreen(*this);
    setFocus();
}
