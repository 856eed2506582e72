// Game controllers for the game window, through SDL: what each control
// does is the shared controls' business (midend/Controls.h); this finds the
// pads and passes their news on.
//
// Costs nothing while no pad is plugged in: no polling, SDL not even
// loaded until a controller-like device shows up in /dev/input.
#pragma once

#include "qt/linux/SdlPads.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

class TForm1;
class TInputDeviceWatch;

class TGamepad : public QObject {
    Q_OBJECT
public:
    // How often SDL is asked for news while a pad is connected.
    static constexpr std::chrono::milliseconds kPumpInterval{30};
    // A pad plugged in before the game started is looked for this long
    // after, once the window is up: loading SDL then does not delay it.
    static constexpr std::chrono::milliseconds kFirstLook{250};

    // Watches `devDir` for new devices; `sysDir` is where the kernel
    // describes them (/sys/class/input).
    explicit TGamepad(TForm1 &form, const QString &devDir = QStringLiteral("/dev/input"),
                      const QString &sysDir = QStringLiteral("/sys/class/input"));
    ~TGamepad() override;

    // Looks for pads now, loading SDL first if need be, and takes what they
    // did since the last look. The pump timer and the device watch call
    // this; tests call it to step the pads in time with their frames.
    void Pump();

    int ConnectedPads() const;
    // Whether the pump timer runs: only while a pad is connected, or for a
    // short while after a device appeared and SDL has not reported it yet.
    bool Pumping() const { return pump_.isActive(); }

private:
    void devicesChanged();
    void updatePumping();

    TForm1 &form_;
    std::unique_ptr<TInputDeviceWatch> watch_;
    TSdlPads sdl_;
    bool sdlFailed_ = false;
    bool pumping_ = false;  // guards against a nested event loop calling back in
    QTimer pump_;
    std::chrono::steady_clock::time_point settleUntil_{};
};
