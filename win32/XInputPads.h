// Game pads on Windows, through XInput. XInput is read, not heard: each look
// gives a pad's whole state, which the shared pad rules turn into the same
// events the Linux pads send (midend/PadSnapshot.h), so both play alike.
//
// xinput1_4.dll is opened at run time: every Windows 10 and 11 has it,
// whereas the xinput1_3.dll that linking with MinGW's import library would
// name ships only with old DirectX runtimes. Without it the game plays on
// the keyboard.
//
// Nothing is looked at while no pad is connected. Windows says when a
// device arrives (WM_DEVICECHANGE); from then on the pads are looked at on
// a short timer, for as long as one is connected.
//
// XInput itself is opened only once Windows lists a game controller: the
// DLL brings the HID and device-setup libraries and a thread of its own
// with it (about 1.5 MB under Wine), which a keyboard player's game would
// carry for nothing. The list is user32's raw-input one, which needs none
// of them.
#pragma once

#include "midend/Controls.h"
#include "midend/PadSnapshot.h"

#include <windows.h>
#include <xinput.h>

#include <array>
#include <cstdint>
#include <functional>

// Where the pads' states come from: xinput1_4.dll, or a test's own pads.
class TXInputSource {
public:
    virtual ~TXInputSource() = default;
    // Whether pads can be read at all.
    virtual bool Present() const = 0;
    // XInputGetState: ERROR_SUCCESS with the state, or
    // ERROR_DEVICE_NOT_CONNECTED for an empty slot.
    virtual DWORD GetState(DWORD slot, XINPUT_STATE &state) = 0;
};

// xinput1_4.dll, opened on the first look rather than at start-up, then
// kept.
class TXInputDll final : public TXInputSource {
public:
    TXInputDll() = default;
    ~TXInputDll() override;
    TXInputDll(const TXInputDll &) = delete;
    TXInputDll &operator=(const TXInputDll &) = delete;
    bool Present() const override;
    DWORD GetState(DWORD slot, XINPUT_STATE &state) override;

private:
    using TGetState = DWORD(WINAPI *)(DWORD, XINPUT_STATE *);
    void open() const;

    mutable bool opened_ = false;
    mutable HMODULE dll_ = nullptr;
    mutable TGetState getState_ = nullptr;
};

// Whether any game controller is plugged in, asked without opening XInput.
class TControllerList {
public:
    virtual ~TControllerList() = default;
    virtual bool AnyPlugged() const = 0;
};

// A raw-input device that XInput may serve: a HID joystick or gamepad
// (generic desktop page, usage 4 or 5). Xbox pads on their own driver are
// listed so too, through the HID device Windows gives them for DirectInput.
bool IsGameController(const RID_DEVICE_INFO &info);

// The controllers in user32's raw-input device list (GetRawInputDeviceList).
class TRawInputControllers final : public TControllerList {
public:
    bool AnyPlugged() const override;
};

// A pad's controls as the shared rules read them: the right trigger's
// 0..255 stretched to 0..32767, the stick as it is.
TPadSnapshot SnapshotOf(const XINPUT_GAMEPAD &pad);

// The four XInput slots, looked at together. A pad that appears in a slot
// gets an id of its own, not reused in a run (a pad unplugged and plugged
// back is a new pad, as on Linux), then its changes as events.
class TXInputPads {
public:
    using TSink = std::function<void(const TPadEvent &)>;

    TXInputPads(TXInputSource &source, TSink sink) : source_(source), sink_(std::move(sink)) {}

    // One look at every slot; true while at least one pad is connected.
    bool Look();
    int Connected() const;

private:
    struct TSlot {
        bool connected = false;
        std::int32_t id = 0;
        DWORD packet = 0;
        TPadSnapshot last;
    };

    void lookAt(DWORD index, TSlot &slot);
    void send(const std::vector<TPadEvent> &events) const;

    TXInputSource &source_;
    TSink sink_;
    std::array<TSlot, XUSER_MAX_COUNT> slots_{};
    std::int32_t nextId_ = 1;
};

// When to look: every kPadLookMs while a pad is connected, and for a grace
// spell after any device arrives or leaves, since XInput learns of a new pad
// a moment after Windows does. Never otherwise.
constexpr UINT kPadLookMs = 10;
constexpr std::int64_t kPadArrivalGraceMs = 3000;

class TPadLooking {
public:
    void DeviceChanged(std::int64_t nowMs) { graceUntil_ = nowMs + kPadArrivalGraceMs; }
    bool KeepLooking(std::int64_t nowMs, bool connected) const
    {
        return connected || nowMs < graceUntil_;
    }

private:
    std::int64_t graceUntil_ = 0;
};

// The window's side of the pads: the look timer and the clock, which tests
// replace.
class TPadTimer {
public:
    virtual ~TPadTimer() = default;
    virtual void Start(UINT intervalMs) = 0;
    virtual void Stop() = 0;
    virtual std::int64_t NowMs() const = 0;
};

// A window's pads: looks once when the window has shown (a pad plugged in
// before the game started), again whenever a device comes or goes, and on
// the timer only while a pad is connected or one may be about to be. Until
// a controller has been listed, a look asks the controller list alone and
// leaves XInput closed.
class TPadWatch {
public:
    TPadWatch(TXInputSource &source, const TControllerList &controllers, TPadTimer &timer,
              TXInputPads::TSink sink)
        : source_(source), controllers_(controllers), timer_(timer), pads_(source, std::move(sink))
    {
    }
    void Shown() { look(); }
    void DeviceChanged();
    void TimerTicked();
    bool Looking() const { return looking_; }
    int Connected() const { return pads_.Connected(); }

private:
    void look();

    TXInputSource &source_;
    const TControllerList &controllers_;
    TPadTimer &timer_;
    TXInputPads pads_;
    TPadLooking when_;
    bool looking_ = false;
    bool controllerSeen_ = false;  // from then on XInput is asked
};

// The real window's timer (SetTimer on the window, id kPadTimerId) and
// device arrivals (RegisterDeviceNotification for every interface class).
class TWindowPadTimer final : public TPadTimer {
public:
    static constexpr UINT_PTR kPadTimerId = 0x5044;  // "PD": apart from the form's own ids

    explicit TWindowPadTimer(HWND window);
    ~TWindowPadTimer() override;
    TWindowPadTimer(const TWindowPadTimer &) = delete;
    TWindowPadTimer &operator=(const TWindowPadTimer &) = delete;
    void Start(UINT intervalMs) override;
    void Stop() override;
    std::int64_t NowMs() const override;

private:
    HWND window_;
    HDEVNOTIFY arrivals_ = nullptr;
};
