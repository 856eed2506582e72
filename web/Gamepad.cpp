#include "web/Gamepad.h"

#include "game/GameClock.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace {

// Where the standard mapping puts the controls the game listens to.
constexpr int kSouthButton = 0;
constexpr int kRightTriggerButton = 7;
constexpr int kStartButton = 9;
constexpr int kDpadLeftButton = 14;
constexpr int kDpadRightButton = 15;
constexpr int kStickXAxis = 0;

std::int32_t toAxis(double value)
{
    return static_cast<std::int32_t>(std::clamp(std::lround(value * 32767.0), -32768L, 32767L));
}

bool button(const EmscriptenGamepadEvent &pad, int index)
{
    return index < pad.numButtons && pad.digitalButton[index];
}

TPadSnapshot snapshotOf(const EmscriptenGamepadEvent &pad)
{
    TPadSnapshot s;
    s.south = button(pad, kSouthButton);
    s.start = button(pad, kStartButton);
    s.dpadLeft = button(pad, kDpadLeftButton);
    s.dpadRight = button(pad, kDpadRightButton);
    s.stickX = pad.numAxes > kStickXAxis ? toAxis(pad.axis[kStickXAxis]) : 0;
    s.trigger = pad.numButtons > kRightTriggerButton
                    ? std::max(0, toAxis(pad.analogButton[kRightTriggerButton]))
                    : 0;
    return s;
}

EM_BOOL onConnected(int, const EmscriptenGamepadEvent *e, void *gamepad)
{
    static_cast<TGamepad *>(gamepad)->Connected(e->index);
    return false;
}

EM_BOOL onDisconnected(int, const EmscriptenGamepadEvent *e, void *gamepad)
{
    static_cast<TGamepad *>(gamepad)->Disconnected(e->index);
    return false;
}

}  // namespace

TGamepad::TGamepad(TControls &controls)
    : controls_(controls), poll_(kFrameIntervalMs, [this] { Poll(); })
{
    emscripten_set_gamepadconnected_callback(this, true, onConnected);
    emscripten_set_gamepaddisconnected_callback(this, true, onDisconnected);
}

TGamepad::~TGamepad()
{
    emscripten_set_gamepadconnected_callback(nullptr, true, nullptr);
    emscripten_set_gamepaddisconnected_callback(nullptr, true, nullptr);
}

void TGamepad::Connected(long index)
{
    Disconnected(index);  // a pad the browser gave this index before is gone
    const std::int32_t id = nextId_++;
    pads_.emplace(index, TPad{id, {}});
    controls_.Pad({TPadEvent::TKind::Added, id});
    poll_.SetEnabled(true);
}

void TGamepad::Disconnected(long index)
{
    const auto pad = pads_.find(index);
    if (pad == pads_.end())
        return;
    controls_.Pad({TPadEvent::TKind::Removed, pad->second.id});
    pads_.erase(pad);
    if (pads_.empty())
        poll_.SetEnabled(false);
}

void TGamepad::Poll()
{
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS)
        return;
    std::vector<TPadEvent> events;
    for (auto &[index, pad] : pads_) {
        EmscriptenGamepadEvent state{};
        if (emscripten_get_gamepad_status(static_cast<int>(index), &state) != EMSCRIPTEN_RESULT_SUCCESS
            || !state.connected || std::string_view(state.mapping) != "standard")
            continue;
        const TPadSnapshot now = snapshotOf(state);
        DiffPad(pad.id, pad.last, now, events);
        pad.last = now;
    }
    // Controls may close the box or start a game; the pads' table is not
    // touched by that, but the events are sent after the looks all the same.
    for (const TPadEvent &event : events)
        controls_.Pad(event);
}
