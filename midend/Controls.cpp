#include "midend/Controls.h"

#include "game/SteeringKeys.h"
#include "midend/PadHysteresis.h"

namespace {

constexpr TControls::THoldKey kThrustButton{vkSpace, TInputSource::PadButton};
constexpr TControls::THoldKey kThrustTrigger{vkSpace, TInputSource::PadTrigger};

// The keys the game plays with: the window system must not also scroll or
// press a button with them.
bool IsGameKey(std::uint16_t key)
{
    return key == vkSpace || key == vkLeft || key == vkRight || key == vkF2;
}

std::uint16_t KeyOf(TTouchControl control)
{
    switch (control) {
    case TTouchControl::Left: return vkLeft;
    case TTouchControl::Right: return vkRight;
    case TTouchControl::Thrust:
    case TTouchControl::Start: break;
    }
    return vkSpace;
}

}  // namespace

bool ClosesBox(std::uint16_t key)
{
    return key == vkReturn || key == vkEscape;
}

void TControls::BoxOpened()
{
    boxOpen_ = true;
    keys_.Forget(TInputSource::Touch);
}

bool TControls::KeyDown(std::uint16_t key, bool alone)
{
    if (boxOpen_) {
        // The box's keys are the box's; every other key is dead to the
        // game, and the box's button may take it as a button does.
        if (!ClosesBox(key))
            return false;
        window_.CloseBox();
        return true;
    }
    // F2 alone is Start's, greyed or not; Tab alone is the focus order's.
    // Neither reaches the steering.
    if (alone && key == vkF2) {
        window_.ChooseStart();
        return true;
    }
    if (alone && key == vkTab)
        return false;
    keys_.Press(key, TInputSource::Keyboard);
    return IsGameKey(key);
}

bool TControls::KeyUp(std::uint16_t key)
{
    // Under the box, Space may still press its OK on the key-up.
    if (boxOpen_)
        return false;
    keys_.Release(key, TInputSource::Keyboard);
    return IsGameKey(key);
}

void TControls::FocusLost()
{
    for (TInputSource source : {TInputSource::Keyboard, TInputSource::Touch}) {
        if (boxOpen_)
            keys_.Forget(source);
        else
            keys_.ReleaseAll(source);
    }
}

void TControls::Touch(TTouchControl control, bool down)
{
    // Under the box nothing reaches the game, as with a pad: what the
    // fingers held is dropped, and the box's OK is tapped as a button.
    if (boxOpen_) {
        keys_.Forget(TInputSource::Touch);
        return;
    }
    if (control == TTouchControl::Start) {
        if (down)
            window_.ChooseStart();
        return;
    }
    const std::uint16_t key = KeyOf(control);
    if (down)
        keys_.Press(key, TInputSource::Touch);
    else if (keys_.HeldBy(key, TInputSource::Touch))
        keys_.Release(key, TInputSource::Touch);  // not after the box dropped it
}

void TControls::Pad(const TPadEvent &event)
{
    switch (event.kind) {
    case TPadEvent::TKind::Added:
        pads_.try_emplace(event.pad);
        return;
    case TPadEvent::TKind::Removed:
        if (const auto pad = pads_.find(event.pad); pad != pads_.end()) {
            releaseAll(pad->second);
            pads_.erase(pad);
        }
        return;
    case TPadEvent::TKind::Control:
        if (const auto pad = pads_.find(event.pad); pad != pads_.end())
            control(pad->second, event.control, event.value);
        return;
    }
}

void TControls::control(TPad &pad, TPadControl control, std::int32_t value)
{
    // Under the end-of-game box the game takes no keys, as with the
    // keyboard: what the pads held is dropped without a key-up.
    if (boxOpen_)
        forgetPads();

    switch (control) {
    case TPadControl::South:
        // Between games and on the box this button is Start or OK, and
        // nothing else: it does not go on to hold thrust into the game it
        // started. A fresh press thrusts.
        if (value && startOrCloseBox())
            return;
        value ? press(pad, kThrustButton) : release(pad, kThrustButton);
        return;
    case TPadControl::Start:
        if (value)
            startOrCloseBox();
        return;
    case TPadControl::DpadLeft:
        value ? press(pad, {vkLeft, TInputSource::PadDpad})
              : release(pad, {vkLeft, TInputSource::PadDpad});
        return;
    case TPadControl::DpadRight:
        value ? press(pad, {vkRight, TInputSource::PadDpad})
              : release(pad, {vkRight, TInputSource::PadDpad});
        return;
    case TPadControl::StickX: {
        const std::int32_t stick = StickDirection(pad.stick, value);
        if (stick == pad.stick)
            return;
        if (pad.stick != 0)
            release(pad, {pad.stick < 0 ? vkLeft : vkRight, TInputSource::PadStick});
        pad.stick = stick;
        if (stick != 0)
            press(pad, {stick < 0 ? vkLeft : vkRight, TInputSource::PadStick});
        return;
    }
    case TPadControl::RightTrigger: {
        const bool held = TriggerHeld(pad.trigger, value);
        if (held == pad.trigger)
            return;
        pad.trigger = held;
        held ? press(pad, kThrustTrigger) : release(pad, kThrustTrigger);
        return;
    }
    }
}

bool TControls::startOrCloseBox()
{
    if (boxOpen_) {
        window_.CloseBox();
        return true;
    }
    return window_.ChooseStart();
}

void TControls::press(TPad &pad, THoldKey hold)
{
    if (boxOpen_)
        return;
    pad.held.insert(hold);
    keys_.Press(hold.first, hold.second);
}

void TControls::release(TPad &pad, THoldKey hold)
{
    if (pad.held.erase(hold) == 0)
        return;  // pressed under the box, or forgotten there
    // Two pads on the same control are one source to the key holders: the
    // key-up waits for the last of them.
    for (const auto &[id, other] : pads_)
        if (other.held.contains(hold))
            return;
    keys_.Release(hold.first, hold.second);
}

void TControls::releaseAll(TPad &pad)
{
    const std::set<THoldKey> held = pad.held;
    for (const THoldKey &hold : held)
        release(pad, hold);
    pad.stick = 0;
    pad.trigger = false;
}

void TControls::forgetPads()
{
    for (auto &[id, pad] : pads_) {
        pad.held.clear();
        pad.stick = 0;
        pad.trigger = false;
    }
    for (TInputSource source : {TInputSource::PadDpad, TInputSource::PadStick,
                                TInputSource::PadButton, TInputSource::PadTrigger})
        keys_.Forget(source);
}
