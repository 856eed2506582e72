// The game's one window, in a browser page: the bar as command bar and status
// display, the two pictures of the playfield (the visible one a <canvas>),
// the two timers, and the game state.
#pragma once

#include "game/DisplayEffects.h"
#include "game/GameState.h"
#include "game/KeyHolders.h"
#include "game/RandomSource.h"
#include "midend/BetweenSteps.h"
#include "midend/Controls.h"
#include "web/Components.h"

#include <cstdint>
#include <memory>
#include <optional>

class TGamepad;

// Modifier keys held with a key, as the handlers are given them.
struct TShiftState {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool meta = false;
    bool None() const { return !shift && !ctrl && !alt && !meta; }
};

class TForm1 final : public TDisplayEffects, private TControls::TWindow {
public:
    // The random source defaults to the standard one; tests pass their own.
    explicit TForm1(std::unique_ptr<TRandomSource> random = {});
    ~TForm1() override;
    TForm1(const TForm1 &) = delete;
    TForm1 &operator=(const TForm1 &) = delete;

    // Components, in the order the window declares them. The bar itself is
    // the page's; its items are these.
    const char *MainMenu1 = "MainMenu1";
    TImage fg;
    TTimer Timer1;
    TImage bg;
    TMenuItem New1{"New1"};
    TMenuItem YourScore1{"YourScore1"};
    TMenuItem N01{"N01"};
    TMenuItem HiScore1{"HiScore1"};
    TMenuItem N02{"N02"};
    TMenuItem Time1{"Time1"};
    TMenuItem N03{"N03"};
    TTimer Timer2;

    TGameState state{};

    // Event handlers. Each is where its window event meets the rules: the
    // frame tick steps the game and then draws it; the others call the one
    // operation their event stands for.
    void Timer1Timer();
    void FormCreate();
    void FormKeyDown(std::uint16_t &Key, TShiftState Shift);
    void FormKeyUp(std::uint16_t &Key, TShiftState Shift);
    void New1Click();
    void Timer2Timer();
    // Once an animation frame of the page while a game runs: the picture
    // between the last step and the next, for the frame's time (ms on the
    // page's clock, performance.now()'s). Paints only; says whether the
    // frames are still wanted, which they are while the steps run.
    bool RefreshBetweenSteps(double frameTimeMs);

    // What the rules do to the screen.
    void SetCaption(TStatusItem item, std::string_view text) override;
    void SetEnabled(TSwitch what, bool enabled) override;
    void ShowMessage(std::u16string_view text) override;

    // What the page tells the window. Each returns whether the browser's own
    // handling of the event should be cancelled.
    bool KeyDown(std::uint16_t key, TShiftState shift);
    bool KeyUp(std::uint16_t key);
    void StartClicked();
    void OkClicked();
    void FocusLost();
    void Touch(TTouchControl control, bool down);

    TControls &Controls() { return controls_; }
    bool MessageOpen() const { return controls_.BoxOpen(); }

private:
    // What a pad's Start and OK do here, and what the box's OK does.
    bool ChooseStart() override;
    void CloseBox() override;
    // Asks for the animation frames again once a key or a step has set the
    // ship moving.
    void wakeRefreshes();
    // Whether the next step, with the keys held now, moves the ship.
    bool shipWillMove() const;

    std::unique_ptr<TRandomSource> random_;
    TStepPhase phase_;
    std::optional<TFrameResult> lastShown_;  // the last step's target, while the steps run
    int drawnX_ = 0, drawnY_ = 0;           // where the canvas shows the ship
    bool between_ = false;                  // the canvas shows a picture between two steps
    bool resting_ = false;                  // no frames asked for: the ship stays until the next step
    TKeyHolders keys_;
    TControls controls_{keys_, *this};
    std::unique_ptr<TGamepad> gamepad_;  // last: goes first, while the controls are still here
};

// The one window of the page, as the program-wide variable of the original.
extern TForm1 *Form1;
