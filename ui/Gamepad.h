// Game controllers for the game window: the pads steer through the same
// key holders as the keyboard, so the rules never see a difference, and
// Start works the menu's Start and the end-of-game box.
//
//   D-pad left/right, left stick    Left / Right, held
//   south button (A), right trigger  Space (thrust), held
//   Start                            Start(F2) between games
//   south button between games       Start(F2)
//   south button or Start            OK, while the end-of-game box is open
//
// Costs nothing while no pad is plugged in: no polling, SDL not even
// loaded until a controller-like device shows up in /dev/input.
#pragma once

#include "game/KeyHolders.h"
#include "ui/SdlPads.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>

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

    int ConnectedPads() const { return static_cast<int>(pads_.size()); }
    // Whether the pump timer runs: only while a pad is connected, or for a
    // short while after a device appeared and SDL has not reported it yet.
    bool Pumping() const { return pump_.isActive(); }

    // A key held by a pad, and the source it holds it as.
    using THoldKey = std::pair<std::uint16_t, TInputSource>;

private:
    struct TPad {
        std::set<THoldKey> held;
        std::int32_t stick = 0;  // -1 left, 0 centre, 1 right
        bool trigger = false;
    };

    void devicesChanged();
    void handle(const TPadEvent &event);
    void control(TPad &pad, TPadControl control, std::int32_t value);
    void press(TPad &pad, THoldKey hold);
    void release(TPad &pad, THoldKey hold);
    void releaseAll(TPad &pad);
    void forgetAll();
    bool startOrCloseBox();
    void updatePumping();

    TForm1 &form_;
    TKeyHolders &keys_;
    std::unique_ptr<TInputDeviceWatch> watch_;
    TSdlPads sdl_;
    bool sdlFailed_ = false;
    bool pumping_ = false;  // guards against a nested event loop calling back in
    std::map<std::int32_t, TPad> pads_;
    QTimer pump_;
    std::chrono::steady_clock::time_point settleUntil_{};
};
