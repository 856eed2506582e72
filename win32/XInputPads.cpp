#include "win32/XInputPads.h"

#include <dbt.h>

#include <vector>

namespace {

constexpr std::int32_t kTriggerFull = 32767;
constexpr std::int32_t kTriggerRaw = 255;

}  // namespace

TXInputDll::~TXInputDll()
{
    if (dll_)
        FreeLibrary(dll_);
}

void TXInputDll::open() const
{
    if (opened_)
        return;
    opened_ = true;
    dll_ = LoadLibraryW(L"xinput1_4.dll");
    if (!dll_)
        return;
    // The usual way to read a function of a library opened by name: its
    // address comes back as a generic one.
    getState_ = reinterpret_cast<TGetState>(
        reinterpret_cast<void *>(GetProcAddress(dll_, "XInputGetState")));
}

bool TXInputDll::Present() const
{
    open();
    return getState_ != nullptr;
}

DWORD TXInputDll::GetState(DWORD slot, XINPUT_STATE &state)
{
    return Present() ? getState_(slot, &state) : ERROR_DEVICE_NOT_CONNECTED;
}

bool IsGameController(const RID_DEVICE_INFO &info)
{
    constexpr USHORT kGenericDesktop = 0x01, kJoystick = 0x04, kGamepad = 0x05;
    return info.dwType == RIM_TYPEHID && info.hid.usUsagePage == kGenericDesktop
           && (info.hid.usUsage == kJoystick || info.hid.usUsage == kGamepad);
}

bool TRawInputControllers::AnyPlugged() const
{
    UINT count = 0;
    if (GetRawInputDeviceList(nullptr, &count, sizeof(RAWINPUTDEVICELIST)) != 0)
        return false;
    std::vector<RAWINPUTDEVICELIST> devices(count);
    // A device may arrive between the two calls; the next change looks again.
    const UINT got = GetRawInputDeviceList(devices.data(), &count, sizeof(RAWINPUTDEVICELIST));
    if (got == static_cast<UINT>(-1))
        return false;
    for (UINT i = 0; i < got; ++i) {
        if (devices[i].dwType != RIM_TYPEHID)
            continue;
        RID_DEVICE_INFO info{};
        info.cbSize = sizeof info;
        UINT size = sizeof info;
        if (GetRawInputDeviceInfoW(devices[i].hDevice, RIDI_DEVICEINFO, &info, &size)
                != static_cast<UINT>(-1)
            && IsGameController(info))
            return true;
    }
    return false;
}

TPadSnapshot SnapshotOf(const XINPUT_GAMEPAD &pad)
{
    const auto down = [&](WORD button) { return (pad.wButtons & button) != 0; };
    return {
        .south = down(XINPUT_GAMEPAD_A),
        .start = down(XINPUT_GAMEPAD_START),
        .dpadLeft = down(XINPUT_GAMEPAD_DPAD_LEFT),
        .dpadRight = down(XINPUT_GAMEPAD_DPAD_RIGHT),
        .stickX = pad.sThumbLX,
        .trigger = pad.bRightTrigger * kTriggerFull / kTriggerRaw,
    };
}

bool TXInputPads::Look()
{
    if (!source_.Present())
        return false;
    for (DWORD index = 0; index < slots_.size(); ++index)
        lookAt(index, slots_[index]);
    return Connected() > 0;
}

int TXInputPads::Connected() const
{
    int connected = 0;
    for (const TSlot &slot : slots_)
        connected += slot.connected;
    return connected;
}

void TXInputPads::lookAt(DWORD index, TSlot &slot)
{
    XINPUT_STATE state{};
    const bool connected = source_.GetState(index, state) == ERROR_SUCCESS;
    std::vector<TPadEvent> events;
    if (!connected) {
        if (slot.connected)
            events.push_back({TPadEvent::TKind::Removed, slot.id});
        slot = {};
        send(events);
        return;
    }
    if (!slot.connected) {
        slot = {.connected = true, .id = nextId_++, .packet = 0, .last = {}};
        events.push_back({TPadEvent::TKind::Added, slot.id});
    } else if (state.dwPacketNumber == slot.packet) {
        return;  // XInput's own word that nothing changed
    }
    slot.packet = state.dwPacketNumber;
    const TPadSnapshot now = SnapshotOf(state.Gamepad);
    DiffPad(slot.id, slot.last, now, events);
    slot.last = now;
    send(events);
}

void TXInputPads::send(const std::vector<TPadEvent> &events) const
{
    for (const TPadEvent &event : events)
        sink_(event);
}

void TPadWatch::DeviceChanged()
{
    when_.DeviceChanged(timer_.NowMs());
    look();
}

void TPadWatch::TimerTicked()
{
    look();
}

void TPadWatch::look()
{
    if (!controllerSeen_)
        controllerSeen_ = controllers_.AnyPlugged();
    // Before that, the grace after a device change is spent asking the list
    // again: Windows may list a new controller a moment after it says so.
    const bool connected = controllerSeen_ && pads_.Look();
    const bool keep = (!controllerSeen_ || source_.Present())
                      && when_.KeepLooking(timer_.NowMs(), connected);
    if (keep == looking_)
        return;
    looking_ = keep;
    keep ? timer_.Start(kPadLookMs) : timer_.Stop();
}

TWindowPadTimer::TWindowPadTimer(HWND window) : window_(window)
{
    // Every kind of device: an Xbox pad on its own driver is no HID device,
    // and a look costs little next to how seldom devices come and go.
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    arrivals_ = RegisterDeviceNotificationW(
        window_, &filter, DEVICE_NOTIFY_WINDOW_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
}

TWindowPadTimer::~TWindowPadTimer()
{
    Stop();
    if (arrivals_)
        UnregisterDeviceNotification(arrivals_);
}

void TWindowPadTimer::Start(UINT intervalMs)
{
    SetTimer(window_, kPadTimerId, intervalMs, nullptr);
}

void TWindowPadTimer::Stop()
{
    KillTimer(window_, kPadTimerId);
}

std::int64_t TWindowPadTimer::NowMs() const
{
    return static_cast<std::int64_t>(GetTickCount64());
}
