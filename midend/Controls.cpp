#include "midend/Controls.h"

#include "game/SteeringKeys.h"
#include "midend/PadHysteresis.h"

namespace {

constexpr TControls::THoldKey kThrustButton{vkSpace, TInputSource::PadButton};
constexpr TControls::THoldKey kThrustTrigger{vkSpace, TInputSource::PadTrigger};

}  // namespace

bool ClosesBox(std::uint16_t key)
{
    return key == vkReturn || key == vkEscape;
}

void TControls::KeyDown(std::uint16_t key)
{
    if (boxOpen_)
        return;
    keys_.Press(key, TInputSource::Keyboard);
}

void TControls::KeyUp(std::uint16_t key)
{
    if (boxOpen_)
        return;
    keys_.Release(key, TInputSource::Keyboard);
}

void TControls::FocusLost()
{
    if (boxOpen_)
        keys_.Forget(TInputSource::Keyboard);
    else
        keys_.ReleaseAll(TInputSource::Keyboard);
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
