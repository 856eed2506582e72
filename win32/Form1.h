// The game's one window on Win32: the menu bar as command bar and status
// display, the two pictures of the playfield, the two timers, and the game
// state.
#pragma once

#include "game/DisplayEffects.h"
#include "game/GameState.h"
#include "game/KeyHolders.h"
#include "game/RandomSource.h"
#include "midend/BetweenSteps.h"
#include "midend/Controls.h"
#include "win32/Components.h"
#include "win32/Pacer.h"
#include "win32/RefreshClock.h"
#include "win32/XInputPads.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TForm1 final : public TDisplayEffects, private TControls::TWindow {
public:
    // The random source defaults to the standard one; tests pass their own.
    explicit TForm1(std::unique_ptr<TRandomSource> random = {});
    ~TForm1() override;
    TForm1(const TForm1 &) = delete;
    TForm1 &operator=(const TForm1 &) = delete;

private:
    // Before the components: they hang on to both.
    HWND handle_ = nullptr;
    TPacer pacer_;

public:
    // Components, in the order the window declares them.
    TMenuBar MainMenu1;
    TImage fg;
    TTimer Timer1;
    TImage bg;
    // The bar's seven items, left to right: Start, then each label with its number.
    TMenuItem New1, YourScore1, N01, HiScore1, N02, Time1, N03;
    TTimer Timer2;

    TGameState state{};

    // Event handlers. Each is where its window event meets the rules: the
    // frame tick steps the game and then draws it; the others call the one
    // operation their event stands for.
    void Timer1Timer();
    // The display's clock: the picture between two steps, for a refresh.
    void RefreshBetweenSteps(TRefreshClock::TClock::time_point at);
    void FormCreate();
    void FormKeyDown(std::uint16_t &Key);
    void FormKeyUp(std::uint16_t &Key);
    void New1Click();
    void Timer2Timer();

    // What the rules do to the screen.
    void SetCaption(TStatusItem item, std::string_view text) override;
    void SetEnabled(TSwitch what, bool enabled) override;
    void ShowMessage(std::u16string_view text) override;

    HWND Handle() const { return handle_; }
    TPacer &Pacer() { return pacer_; }
    // The message loop has nothing left to do: the bar is drawn again for
    // what changed, unless frames run, whose next one draws it.
    void Idle();
    // Shows the window, centred on its screen the first time.
    void Show(int how = SW_SHOWNORMAL);
    // F2, the menu bar's shortcut: true when the message was it.
    bool TranslateShortcut(MSG &message);
    // The whole-number scale the playfield is shown at.
    int Scale() const { return scale_; }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

    bool ChooseStart() override;
    void CloseBox() override;

    void fitClientArea(UINT dpi, const RECT *suggested);
    void paint();
    void invalidate(const TRect &pictureRect);
    void present();
    void keyDown(WPARAM key);
    void close();

    // The display's clock, and what its pictures are drawn from: when the
    // steps ran, and the target as the last step drew it.
    TRefreshClock refresh_{pacer_, [this](auto at) { RefreshBetweenSteps(at); }};
    TStepPhase phase_;
    std::optional<TFrameResult> lastShown_;
    // While a game runs, the boxes a step or a refresh changed wait for
    // the next refresh's picture, and go out with it.
    bool holding_ = false;
    std::vector<RECT> waiting_;
    bool stepWaiting_ = false;  // a step whose picture is not out yet
    std::unique_ptr<TRandomSource> random_;
    TKeyHolders keys_;
    TControls controls_{keys_, *this};
    HACCEL shortcuts_ = nullptr;
    int scale_ = 1;
    bool shown_ = false;
    bool closeAfterMessage_ = false;
    // The pads, from the first show until the window goes.
    TXInputDll xinput_;
    TRawInputControllers controllers_;
    std::unique_ptr<TWindowPadTimer> padTimer_;
    std::unique_ptr<TPadWatch> pads_;
};
