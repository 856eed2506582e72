#include "ui/Gamepad.h"

#include "game/SteeringKeys.h"
#include "ui/Form1.h"
#include "ui/InputDeviceWatch.h"
#include "ui/PadHysteresis.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <vector>

namespace {

// How long to keep asking SDL after a device node changed: udev may finish
// setting a new pad up (permissions, SDL's own notice of it) a little after
// the node appears.
constexpr std::chrono::seconds kSettleTime{3};

constexpr TGamepad::THoldKey kThrustButton{vkSpace, TInputSource::PadButton};
constexpr TGamepad::THoldKey kThrustTrigger{vkSpace, TInputSource::PadTrigger};

void complainOnce(const QString &why)
{
    static bool said = false;
    if (said)
        return;
    said = true;
    std::fprintf(stderr, "spindart: no game controllers (%s); the keyboard works as always\n",
                 why.toLocal8Bit().constData());
}

// The end-of-game box, closed as its OK button would close it.
void closeModalBox()
{
    QWidget *box = QApplication::activeModalWidget();
    if (auto *message = qobject_cast<QMessageBox *>(box); message && message->defaultButton())
        message->defaultButton()->click();
    else if (auto *dialog = qobject_cast<QDialog *>(box))
        dialog->accept();
}

}  // namespace

TGamepad::TGamepad(TForm1 &form, const QString &devDir, const QString &sysDir)
    : form_(form), keys_(form.Keys()), watch_(std::make_unique<TInputDeviceWatch>(devDir))
{
    pump_.setInterval(kPumpInterval);
    connect(&pump_, &QTimer::timeout, this, &TGamepad::Pump);
    connect(watch_.get(), &TInputDeviceWatch::DevicesChanged, this, &TGamepad::devicesChanged);
    if (!watch_->Error().isEmpty())
        complainOnce(watch_->Error());
    if (watch_->Watching() && TInputDeviceWatch::ControllerPresent(devDir, sysDir))
        QTimer::singleShot(kFirstLook, this, &TGamepad::devicesChanged);
}

TGamepad::~TGamepad() = default;

void TGamepad::devicesChanged()
{
    settleUntil_ = std::chrono::steady_clock::now() + kSettleTime;
    Pump();
}

void TGamepad::Pump()
{
    if (pumping_ || sdlFailed_)
        return;
    if (!sdl_.IsOpen()) {
        std::string error;
        if (!sdl_.Open(error)) {
            sdlFailed_ = true;
            complainOnce(QString::fromStdString(error));
            pump_.stop();
            return;
        }
    }
    pumping_ = true;
    std::vector<TPadEvent> events;
    sdl_.Poll(events);
    for (const TPadEvent &event : events)
        handle(event);
    pumping_ = false;
    updatePumping();
}

void TGamepad::updatePumping()
{
    const bool wanted = !pads_.empty() || std::chrono::steady_clock::now() < settleUntil_;
    if (wanted && !pump_.isActive())
        pump_.start();
    else if (!wanted && pump_.isActive())
        pump_.stop();
}

void TGamepad::handle(const TPadEvent &event)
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

void TGamepad::control(TPad &pad, TPadControl control, std::int32_t value)
{
    // Under the end-of-game box the game takes no keys, as with the
    // keyboard: what the pads held is dropped without a key-up.
    if (form_.MessageOpen())
        forgetAll();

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

bool TGamepad::startOrCloseBox()
{
    if (form_.MessageOpen()) {
        closeModalBox();
        return true;
    }
    // The menu's own action, so Start from a pad does exactly what F2 and a
    // click do, and nothing while a game runs.
    QAction *start = form_.New1.Action();
    if (!start->isEnabled())
        return false;
    start->trigger();
    return true;
}

void TGamepad::press(TPad &pad, THoldKey hold)
{
    if (form_.MessageOpen())
        return;
    pad.held.insert(hold);
    keys_.Press(hold.first, hold.second);
}

void TGamepad::release(TPad &pad, THoldKey hold)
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

void TGamepad::releaseAll(TPad &pad)
{
    const std::set<THoldKey> held = pad.held;
    for (const THoldKey &hold : held)
        release(pad, hold);
    pad.stick = 0;
    pad.trigger = false;
}

void TGamepad::forgetAll()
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
