#include "web/Form1.h"

#include "game/FrameStep.h"
#include "game/GameClock.h"
#include "game/Playfield.h"
#include "game/SteeringKeys.h"
#include "midend/FormParts.h"
#include "midend/FrameDrawing.h"
#include "web/Gamepad.h"
#include "web/KeyMap.h"
#include "web/Page.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <chrono>
#include <cmath>

TForm1 *Form1 = nullptr;

namespace {

TShiftState shiftOf(const EmscriptenKeyboardEvent &e)
{
    return {e.shiftKey != 0, e.ctrlKey != 0, e.altKey != 0, e.metaKey != 0};
}

std::uint16_t keyOf(const EmscriptenKeyboardEvent &e)
{
    return ToVirtualKey(e.key, e.code);
}

EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent *e, void *form)
{
    return static_cast<TForm1 *>(form)->KeyDown(keyOf(*e), shiftOf(*e));
}

EM_BOOL onKeyUp(int, const EmscriptenKeyboardEvent *e, void *form)
{
    return static_cast<TForm1 *>(form)->KeyUp(keyOf(*e));
}

EM_BOOL onBlur(int, const EmscriptenFocusEvent *, void *form)
{
    static_cast<TForm1 *>(form)->FocusLost();
    return false;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent *e, void *form)
{
    if (e->hidden)
        static_cast<TForm1 *>(form)->FocusLost();
    return false;
}

EM_BOOL onStart(int, const EmscriptenMouseEvent *, void *form)
{
    static_cast<TForm1 *>(form)->StartClicked();
    return true;
}

EM_BOOL onOk(int, const EmscriptenMouseEvent *, void *form)
{
    static_cast<TForm1 *>(form)->OkClicked();
    return true;
}

}  // namespace

// The page's calls into the window: the canvas has its size, the viewport or
// the screen's scale may have changed, a touch button went down or up.
extern "C" {
EMSCRIPTEN_KEEPALIVE void web_canvas_ready()
{
    if (Form1)
        Form1->fg.Repaint();
}

EMSCRIPTEN_KEEPALIVE void web_scale_changed()
{
    if (Form1)
        Form1->fg.FitToScale();
}

// An animation frame while a game runs; nonzero asks for the next one.
EMSCRIPTEN_KEEPALIVE int web_refresh(double frameTimeMs)
{
    return Form1 && Form1->RefreshBetweenSteps(frameTimeMs);
}

EMSCRIPTEN_KEEPALIVE void web_touch(int control, int down)
{
    if (Form1 && control >= 0 && control <= static_cast<int>(TTouchControl::Start))
        Form1->Touch(static_cast<TTouchControl>(control), down != 0);
}
}

TForm1::TForm1(std::unique_ptr<TRandomSource> random)
    : fg(kFieldWidth, kFieldHeight, true),
      Timer1(kFrameIntervalMs, [this] { Timer1Timer(); }),
      bg(kFieldWidth, kFieldHeight, false),
      Timer2(kSecondIntervalMs, [this] { Timer2Timer(); }),
      random_(random ? std::move(random) : std::make_unique<TStdRandomSource>()),
      keys_([this](std::uint16_t key) { FormKeyDown(key, {}); },
            [this](std::uint16_t key) { FormKeyUp(key, {}); })
{
    const char *window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(window, this, true, onKeyDown);
    emscripten_set_keyup_callback(window, this, true, onKeyUp);
    emscripten_set_blur_callback(window, this, true, onBlur);
    emscripten_set_visibilitychange_callback(this, true, onVisibility);
    emscripten_set_click_callback("#New1", this, true, onStart);
    emscripten_set_click_callback("#OK", this, true, onOk);
    Page::TakeKeys();
    Page::LayOut();
    Page::KeepOffline();

    FormCreate();
    gamepad_ = std::make_unique<TGamepad>(controls_);
}

TForm1::~TForm1() = default;

void TForm1::FormCreate()
{
    // The playfield is the canvas below the bar, as large as the viewport
    // lets the window be, drawn at a whole scale.
    fg.FitToScale();
    InitGame(state, *random_);
}

void TForm1::New1Click()
{
    StartGame(state, *this);
    // The first frame is due a whole interval from now: the pictures' memory
    // is readied meanwhile, not in that frame (the first game's only).
    bg.Prepare();
    fg.Prepare();
}

void TForm1::Timer1Timer()
{
    phase_.Stepped(TStepPhase::TClock::now());
    const TFrameResult shown = StepFrame(state, *random_, *this);
    lastShown_ = shown;
    DrawFrame(state, shown, bg, fg);
    drawnX_ = state.shipX;
    drawnY_ = state.shipY;
    between_ = false;
    wakeRefreshes();
}

void TForm1::wakeRefreshes()
{
    if (resting_ && Timer1.Enabled() && shipWillMove()) {
        resting_ = false;
        Page::RunRefreshes(true);
    }
}

bool TForm1::shipWillMove() const
{
    const TGameState arriving = StateBetweenSteps(state, std::nextafter(1.0, 0.0));
    return arriving.shipX != state.shipX || arriving.shipY != state.shipY;
}

bool TForm1::RefreshBetweenSteps(double frameTimeMs)
{
    if (!Timer1.Enabled())
        return false;
    // Until this game's first step, the field keeps the last game's picture.
    if (!lastShown_)
        return true;
    // A ship the next step leaves where it is needs no frames until a step
    // or a key sets it moving: the browser need not make a frame at every
    // refresh for a picture that stays.
    if (!between_ && !shipWillMove()) {
        resting_ = true;
        return false;
    }
    // The frame's time is when the browser began the frame, on the page's
    // clock; the steps' times are the steady clock's.
    using TClock = TStepPhase::TClock;
    const std::chrono::duration<double, std::milli> sinceFrame(emscripten_get_now() - frameTimeMs);
    const TClock::time_point at =
        TClock::now() - std::chrono::duration_cast<TClock::duration>(sinceFrame);
    const TGameState drawn = StateBetweenSteps(state, phase_.Fraction(at));
    // Only the ship moves between steps: where it has not, the canvas
    // already shows this picture.
    if (drawn.shipX == drawnX_ && drawn.shipY == drawnY_)
        return true;
    DrawFrame(drawn, *lastShown_, bg, fg);
    drawnX_ = drawn.shipX;
    drawnY_ = drawn.shipY;
    between_ = true;
    return true;
}

void TForm1::Timer2Timer()
{
    TickSecond(state, *this);
}

void TForm1::FormKeyDown(std::uint16_t &Key, TShiftState)
{
    SteerKeyDown(state, Key);
    wakeRefreshes();
}

void TForm1::FormKeyUp(std::uint16_t &Key, TShiftState)
{
    SteerKeyUp(state, Key);
    wakeRefreshes();
}

void TForm1::SetCaption(TStatusItem item, std::string_view text)
{
    StatusItem(*this, item).SetCaption(text);
}

void TForm1::SetEnabled(TSwitch what, bool enabled)
{
    SetPartEnabled(*this, what, enabled);
    if (what != TSwitch::Timer1)
        return;
    // The animation frames draw while the steps run, and a new game takes
    // its phase afresh from its own first step. Once the steps stop, the
    // field shows the last one's own picture, as it stays until the next
    // game.
    if (!enabled && between_ && lastShown_)
        DrawFrame(state, *lastShown_, bg, fg);
    between_ = false;
    phase_.Stopped();
    lastShown_.reset();
    resting_ = false;
    Page::RunRefreshes(enabled);
}

// A page cannot wait for the player inside a handler: the box opens and this
// returns at once. That is still modal as the rules mean it. The clock calls
// this last, after it has stopped both timers and offered Start again, so no
// frame and no countdown can run until the next game; the box is a modal
// <dialog>, which makes the rest of the page inert (no click reaches Start);
// and the controls take no keys or pad presses for the game until OkClicked
// closes it. What the rules do after the box closes is nothing, so returning
// early leaves nothing undone.
void TForm1::ShowMessage(std::u16string_view text)
{
    controls_.BoxOpened();
    Page::ShowBox(text);
}

bool TForm1::KeyDown(std::uint16_t key, TShiftState shift)
{
    return controls_.KeyDown(key, shift.None());
}

bool TForm1::KeyUp(std::uint16_t key)
{
    return controls_.KeyUp(key);
}

void TForm1::StartClicked()
{
    ChooseStart();
}

void TForm1::OkClicked()
{
    CloseBox();
}

void TForm1::FocusLost()
{
    controls_.FocusLost();
}

void TForm1::Touch(TTouchControl control, bool down)
{
    controls_.Touch(control, down);
}

bool TForm1::ChooseStart()
{
    // A greyed Start does nothing, whether clicked or chosen by F2 or a pad.
    if (!New1.Enabled())
        return false;
    New1Click();
    return true;
}

void TForm1::CloseBox()
{
    if (!controls_.BoxOpen())
        return;
    Page::CloseBox();
    controls_.BoxClosed();
}
