// The game's one window: the menu bar as command bar and status display,
// the two pictures of the playfield, the two timers, and the game state.
#pragma once

#include "game/DisplayEffects.h"
#include "game/FrameStep.h"
#include "game/GameState.h"
#include "game/KeyHolders.h"
#include "game/RandomSource.h"
#include "midend/BetweenSteps.h"
#include "midend/Controls.h"
#include "qt/Accessibility.h"
#include "qt/Components.h"
#include "qt/RefreshClock.h"

#include <QMainWindow>

#include <cstdint>
#include <memory>
#include <optional>

class TGamepad;

class TForm1 : public QMainWindow, public TDisplayEffects, private TControls::TWindow {
    Q_OBJECT
public:
    // The random source defaults to the standard one; tests pass their own.
    explicit TForm1(std::unique_ptr<TRandomSource> random = {}, QWidget *parent = nullptr);
    ~TForm1() override;

    // Components, in the order the window declares them. TForm1, its
    // components (New1, N01 ... N03, Timer1, Timer2, fg, bg) and its handlers
    // (FormCreate, New1Click, FormKeyDown ...) keep the names of the
    // original Windows window on purpose, on every front end, so the code
    // reads against the game's description of that window: do not rename
    // them.
    TStatusMenuBar *MainMenu1;
    TImage *fg;
    TTimer *Timer1;
    TImage *bg;
    TMenuItem New1;
    TMenuItem YourScore1;
    TMenuItem N01;
    TMenuItem HiScore1;
    TMenuItem N02;
    TMenuItem Time1;
    TMenuItem N03;
    TTimer *Timer2;

    TGameState state{};

    // Event handlers. Each is where its window event meets the rules: the
    // frame tick steps the game and then draws it; the others call the one
    // operation their event stands for.
    void Timer1Timer();
    void FormCreate();
    void FormKeyDown(std::uint16_t &Key, Qt::KeyboardModifiers Shift);
    void FormKeyUp(std::uint16_t &Key, Qt::KeyboardModifiers Shift);
    void New1Click();
    void Timer2Timer();
    // Once a refresh of the screen while a game runs: the picture between
    // the last step and the next, for the refresh at `at`. Paints only;
    // true if the screen changed.
    bool RefreshBetweenSteps(TRefreshClock::TClock::time_point at);

    // What the rules do to the screen.
    void SetCaption(TStatusItem item, std::string_view text) override;
    void SetEnabled(TSwitch what, bool enabled) override;
    void ShowMessage(std::u16string_view text) override;

    // Every source of steering (keyboard, game pads) presses and releases
    // keys through this, so the handlers see one key-up per key, however
    // many sources held it.
    TKeyHolders &Keys() { return keys_; }
    // The keyboard's and the pads' rules, the box's among them.
    TControls &Controls() { return controls_; }
    bool MessageOpen() const { return controls_.BoxOpen(); }
    TGamepad &Gamepad() { return *gamepad_; }
    TRefreshClock &Refresh() { return refresh_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Sees the window system's close request while the end-of-game box
    // blocks this window, which Qt would otherwise drop.
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    // What a pad's Start and OK do here.
    bool ChooseStart() override;
    void CloseBox() override;

    std::unique_ptr<TRandomSource> random_;
    TKeyHolders keys_;
    TControls controls_{keys_, *this};
    bool shown_ = false;
    bool closeAfterMessage_ = false;
    // The last step of this game: when it ran, and the target it drew.
    TStepPhase phase_;
    std::optional<TFrameResult> lastShown_;
    TRefreshClock refresh_{*this, [this](auto at) { return RefreshBetweenSteps(at); }};
    std::unique_ptr<TGamepad> gamepad_;  // last: goes first, while the keys are still here
};
