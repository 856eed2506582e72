/*
 * Turns device changes and timer ticks into polls of SDL, whose events go to the form's shared
 * controls. A device change extends the settling deadline and polls at once; each completed poll
 * then starts or stops the timer by the connected pads and that deadline. SDL is opened by the
 * first poll, and a failed open ends polling for the life of the object.
 */
#include "qt/Gamepad.h"

#include "qt/Form1.h"
#include "qt/linux/InputDeviceWatch.h"

#include <cstdio>
#include <vector>

namespace {

// How long to keep asking SDL after a device node changed: udev may finish
// setting a new pad up (permissions, SDL's own notice of it) a little after
// the node appears.
constexpr std::chrono::seconds kSettleTime{3};

// The watch and SDL share this one flag, so if both fail only the first reason is printed.
void complainOnce(const QString &why)
{
    static bool said = false;
    if (said)
        return;
    said = true;
    std::fprintf(stderr, "spindart: no game controllers (%s); the keyboard works as always\n",
                 why.toLocal8Bit().constData());
}

}  // namespace

TGamepad::TGamepad(TForm1 &form, const QString &devDir, const QString &sysDir)
    : form_(form), watch_(std::make_unique<TInputDeviceWatch>(devDir))
{
    pump_.setInterval(kPumpInterval);
    connect(&pump_, &QTimer::timeout, this, &TGamepad::Pump);
    connect(watch_.get(), &TInputDeviceWatch::DevicesChanged, this, &TGamepad::devicesChanged);
    if (!watch_->Error().isEmpty())
        complainOnce(watch_->Error());
    if (watch_->Watching() && TInputDeviceWatch::ControllerPresent(devDir, sysDir))
        QTimer::singleShot(kFirstLook, this, &TGamepad::devicesChanged);
}

// Defined here, where TInputDeviceWatch is complete, as the unique_ptr needs in order to delete
// it.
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
        form_.Controls().Pad(event);
    pumping_ = false;
    updatePumping();
}

void TGamepad::updatePumping()
{
    // With no pad connected, a device change keeps the timer running for 3 s, about 100 ticks of
    // 30 ms; the first tick past the deadline stops it.
    const bool wanted = ConnectedPads() > 0 || std::chrono::steady_clock::now() < settleUntil_;
    if (wanted && !pump_.isActive())
        pump_.start();
    else if (!wanted && pump_.isActive())
        pump_.stop();
}

int TGamepad::ConnectedPads() const
{
    return form_.Controls().ConnectedPads();
}
