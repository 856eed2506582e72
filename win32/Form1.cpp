#include "win32/Form1.h"

#include "game/FrameStep.h"
#include "game/GameClock.h"
#include "game/Playfield.h"
#include "game/SteeringKeys.h"
#include "midend/FormParts.h"
#include "midend/FrameDrawing.h"
#include "midend/WholeScale.h"
#include "win32/Dpi.h"
#include "win32/MessageBox.h"

#include <algorithm>

namespace {

constexpr const wchar_t *kWindowClass = L"Spindart";
constexpr const wchar_t *kTitle = L"Spindart";
// A fixed frame with a title bar, the system menu and a minimise box; no
// maximise box and no sizing border.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// The menu bar's items, in their order on the bar.
enum : UINT { idNew1 = 1, idYourScore1, idN01, idHiScore1, idN02, idTime1, idN03 };

// While Windows runs a loop of its own (a menu held open, the window
// dragged), the pacer's ticks come through this timer instead.
constexpr UINT_PTR kModalTicks = 1;

std::wstring wide(std::string_view text)
{
    // The rules write plain ASCII digits.
    return std::wstring(text.begin(), text.end());
}

void registerClass(HINSTANCE instance, WNDPROC windowProc)
{
    static const bool registered = [=] {
        WNDCLASSEXW c{};
        c.cbSize = sizeof c;
        c.lpfnWndProc = windowProc;
        c.hInstance = instance;
        c.hIcon = LoadIconW(instance, L"MAINICON");
        c.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        // Before the first frame the client area shows the face colour.
        c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        c.lpszClassName = kWindowClass;
        return RegisterClassExW(&c) != 0;
    }();
    (void)registered;
}

}  // namespace

TForm1::TForm1(std::unique_ptr<TRandomSource> random)
    : MainMenu1(handle_),
      fg(kFieldWidth, kFieldHeight),
      Timer1(pacer_, kFrameIntervalMs, [this] { Timer1Timer(); }),
      bg(kFieldWidth, kFieldHeight),
      New1(MainMenu1, idNew1, L"&Start(F2)"),
      YourScore1(MainMenu1, idYourScore1, L"    Your Score:"),
      N01(MainMenu1, idN01, L"0"),
      HiScore1(MainMenu1, idHiScore1, L"    Hi Score:"),
      N02(MainMenu1, idN02, L"0"),
      Time1(MainMenu1, idTime1, L"    Time:"),
      N03(MainMenu1, idN03, L"30"),
      Timer2(pacer_, kSecondIntervalMs, [this] { Timer2Timer(); }),
      random_(random ? std::move(random) : std::make_unique<TStdRandomSource>()),
      keys_([this](std::uint16_t key) { FormKeyDown(key); },
            [this](std::uint16_t key) { FormKeyUp(key); })
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    registerClass(instance, windowProc);
    // F2 alone is Start's shortcut; Shift, Ctrl or Alt with it is another key.
    ACCEL f2{FVIRTKEY, VK_F2, idNew1};
    shortcuts_ = CreateAcceleratorTableW(&f2, 1);
    CreateWindowExW(0, kWindowClass, kTitle, kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, nullptr, MainMenu1, instance, this);
    fg.OnChanged([this](const TRect &r) { invalidate(r); });
    FormCreate();
}

TForm1::~TForm1()
{
    Timer1.SetEnabled(false);
    Timer2.SetEnabled(false);
    if (handle_)
        DestroyWindow(handle_);  // the menu bar goes with it
    if (shortcuts_)
        DestroyAcceleratorTable(shortcuts_);
}

void TForm1::FormCreate()
{
    // The playfield is the whole client area below the menu bar, at the
    // screen's whole-number scale.
    fitClientArea(WindowDpi(handle_), nullptr);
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
    DrawFrame(state, shown, bg, fg);
    // The bar waits for this step's picture to go out, at the next refresh.
    stepWaiting_ = true;
}

void TForm1::RefreshBetweenSteps(TRefreshClock::TClock::time_point at)
{
    // Until this game's first step, the field keeps the last game's
    // picture.
    if (!Timer1.Enabled() || !lastShown_)
        return;
    // A window not shown draws nothing: Windows has it paint itself whole
    // from the picture when it shows again.
    if (!IsWindowVisible(handle_) || IsIconic(handle_)) {
        waiting_.clear();
        return;
    }
    DrawBetweenSteps(state, *lastShown_, phase_.Fraction(at), bg, fg);
    present();
    // With the step's picture on the screen, the bar for what the steps
    // and seconds since the last one changed: the next refresh is a
    // period away.
    if (stepWaiting_) {
        stepWaiting_ = false;
        MainMenu1.Redraw();
    }
}

void TForm1::Timer2Timer()
{
    TickSecond(state, *this);
}

void TForm1::FormKeyDown(std::uint16_t &Key)
{
    SteerKeyDown(state, Key);
}

void TForm1::FormKeyUp(std::uint16_t &Key)
{
    SteerKeyUp(state, Key);
}

void TForm1::SetCaption(TStatusItem item, std::string_view text)
{
    StatusItem(*this, item).SetCaption(wide(text));
}

void TForm1::SetEnabled(TSwitch what, bool enabled)
{
    SetPartEnabled(*this, what, enabled);
    if (what != TSwitch::Timer1)
        return;
    // The refreshes draw while the steps run, and a new game takes its
    // phase afresh from its own first step. Windows shows a window's
    // pixels at the compositor's next refresh whenever they were painted,
    // so a step's changes wait for the refresh's picture and go out with
    // it, the step's own picture at its first refresh; the last one of a
    // game goes at once, before the end-of-game box.
    phase_.Stopped();
    lastShown_.reset();
    refresh_.SetRunning(enabled);
    holding_ = enabled;
    if (!enabled)
        present();
}

void TForm1::ShowMessage(std::u16string_view text)
{
    // The box's own loop runs until it closes: the bar shows the end of the
    // game first.
    MainMenu1.Redraw();
    controls_.BoxOpened();
    ShowGameMessage(handle_, text);
    controls_.BoxClosed();
    if (closeAfterMessage_) {
        // The player closed the window while the box was up: the box is
        // gone, now the window goes too, and with it the program.
        DestroyWindow(handle_);
        return;
    }
    SetFocus(handle_);
}

bool TForm1::ChooseStart()
{
    // What F2 and a click do, and nothing while a game runs.
    if (!New1.Enabled())
        return false;
    New1Click();
    return true;
}

void TForm1::CloseBox()
{
    CloseGameMessage();
}

void TForm1::Show(int how)
{
    if (!shown_) {
        shown_ = true;
        // Centred on the screen at first show; the player may move it after.
        CentreOnScreen(handle_);
    }
    ShowWindow(handle_, how);
    UpdateWindow(handle_);
    SetForegroundWindow(handle_);
    if (!pads_) {
        padTimer_ = std::make_unique<TWindowPadTimer>(handle_);
        pads_ = std::make_unique<TPadWatch>(xinput_, controllers_, *padTimer_,
                                            [this](const TPadEvent &e) { controls_.Pad(e); });
        pads_->Shown();
    }
}

bool TForm1::TranslateShortcut(MSG &message)
{
    return TranslateAcceleratorW(handle_, shortcuts_, &message) != 0;
}

void TForm1::fitClientArea(UINT dpi, const RECT *suggested)
{
    scale_ = WholeScale(static_cast<double>(dpi) / kBaseDpi);
    const SIZE client{kFieldWidth * scale_, kFieldHeight * scale_};
    SIZE outer = WindowSizeFor(client, kStyle, 0, true, dpi);
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (suggested ? 0 : SWP_NOMOVE);
    const int x = suggested ? suggested->left : 0, y = suggested ? suggested->top : 0;
    SetWindowPos(handle_, nullptr, x, y, outer.cx, outer.cy, flags);
    // A menu bar too wide for the window wraps onto a second line, which
    // the sum above does not know of: grow by what is still missing.
    RECT got;
    GetClientRect(handle_, &got);
    if (got.right != client.cx || got.bottom != client.cy) {
        outer.cx += client.cx - got.right;
        outer.cy += client.cy - got.bottom;
        SetWindowPos(handle_, nullptr, 0, 0, outer.cx, outer.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    InvalidateRect(handle_, nullptr, TRUE);
}

void TForm1::invalidate(const TRect &r)
{
    const RECT area{r.left * scale_, r.top * scale_, r.right * scale_, r.bottom * scale_};
    waiting_.push_back(area);
    // Painted now unless a refresh is to show it.
    if (!holding_)
        present();
}

void TForm1::present()
{
    if (waiting_.empty())
        return;
    for (const RECT &area : waiting_)
        InvalidateRect(handle_, &area, FALSE);
    waiting_.clear();
    UpdateWindow(handle_);
}

void TForm1::paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(handle_, &ps);
    if (fg.HasPicture()) {
        // Each picture pixel an even N x N block, nearest neighbour.
        const RECT &p = ps.rcPaint;
        const int left = p.left / scale_, top = p.top / scale_;
        const int right = std::min<int>(fg.Width(), (p.right + scale_ - 1) / scale_);
        const int bottom = std::min<int>(fg.Height(), (p.bottom + scale_ - 1) / scale_);
        if (scale_ == 1) {
            BitBlt(dc, left, top, right - left, bottom - top, fg.Dc(), left, top, SRCCOPY);
        } else {
            SetStretchBltMode(dc, COLORONCOLOR);
            StretchBlt(dc, left * scale_, top * scale_, (right - left) * scale_,
                       (bottom - top) * scale_, fg.Dc(), left, top, right - left, bottom - top,
                       SRCCOPY);
        }
    }
    EndPaint(handle_, &ps);
}

void TForm1::Idle()
{
    if (!Timer1.Enabled())
        MainMenu1.Redraw();
}

void TForm1::keyDown(WPARAM key)
{
    // Start's accelerator takes F2 alone in the message loop while Start is
    // offered; under the end-of-game box the box has the keys. Alt's keys
    // come as system keys and never reach here.
    const bool alone = GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0;
    controls_.KeyDown(static_cast<std::uint16_t>(key), alone);
}

void TForm1::close()
{
    if (controls_.BoxOpen()) {
        // A window under a modal box still hears the close request; the box
        // goes first (as its OK would), then the window, once the box has
        // returned.
        closeAfterMessage_ = true;
        CloseGameMessage();
        return;
    }
    DestroyWindow(handle_);
}

LRESULT CALLBACK TForm1::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto *form = static_cast<TForm1 *>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
        form->handle_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto *form = reinterpret_cast<TForm1 *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCDESTROY && form) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        form->handle_ = nullptr;
        form = nullptr;
    }
    return form ? form->handle(message, wParam, lParam)
                : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT TForm1::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        // A greyed item cannot be chosen; the check covers a command that
        // was on its way when Start went grey.
        if (HIWORD(wParam) <= 1 && LOWORD(wParam) == idNew1 && New1.Enabled())
            New1Click();
        return 0;
    case WM_KEYDOWN:
        keyDown(wParam);
        return 0;
    case WM_KEYUP:
        controls_.KeyUp(static_cast<std::uint16_t>(wParam));
        return 0;
    case WM_KILLFOCUS:
        controls_.FocusLost();
        return 0;
    case WM_ACTIVATEAPP:
        if (!wParam)
            controls_.FocusLost();
        return 0;
    case WM_ERASEBKGND:
        // The picture covers the whole client area once there is one.
        if (fg.HasPicture())
            return 1;
        break;
    case WM_PAINT:
        paint();
        return 0;
    case WM_DPICHANGED:
        fitClientArea(HIWORD(wParam), reinterpret_cast<const RECT *>(lParam));
        return 0;
    case WM_ENTERMENULOOP:
    case WM_ENTERSIZEMOVE:
        SetTimer(handle_, kModalTicks, USER_TIMER_MINIMUM, nullptr);
        return 0;
    case WM_EXITMENULOOP:
    case WM_EXITSIZEMOVE:
        KillTimer(handle_, kModalTicks);
        return 0;
    case WM_TIMER:
        if (wParam == kModalTicks) {
            // Everything due: the steps and the refreshes together come
            // more often than this timer does.
            while (pacer_.RunDue()) {
            }
            return 0;
        }
        if (wParam == TWindowPadTimer::kPadTimerId && pads_) {
            pads_->TimerTicked();
            return 0;
        }
        break;
    case WM_DEVICECHANGE:
        if (pads_)
            pads_->DeviceChanged();
        return TRUE;
    case WM_CLOSE:
        close();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // Windows is logging off and will not wait: nothing is saved, so
        // the game simply ends here, box or no box.
        if (wParam)
            ExitProcess(0);
        return 0;
    case WM_DESTROY:
        Timer1.SetEnabled(false);
        Timer2.SetEnabled(false);
        refresh_.SetRunning(false);
        pads_.reset();
        padTimer_.reset();
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(handle_, message, wParam, lParam);
}
