// Tells when input devices come and go, without polling: inotify on
// /dev/input, read through the Qt event loop. Nothing wakes the program
// until a device node appears, disappears or changes its permissions.
#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

class TInputDeviceWatch : public QObject {
    Q_OBJECT
public:
    // Watches `devDir` (normally /dev/input). If it cannot be watched the
    // object stays quiet: Watching() is false and Error() says why, empty
    // when the directory is simply not there (a container, a sandbox).
    explicit TInputDeviceWatch(const QString &devDir, QObject *parent = nullptr);
    ~TInputDeviceWatch() override;

    bool Watching() const { return fd_ >= 0; }
    QString Error() const { return error_; }

    // Whether a game controller looks to be plugged in now: a joystick node
    // (jsN), or an event node whose device has joystick or gamepad buttons
    // (the kernel lists its keys under sysDir/eventN/device/capabilities/key).
    // Reads a few small files; used once at start-up to decide whether the
    // pad library is worth loading yet.
    static bool ControllerPresent(const QString &devDir, const QString &sysDir);

signals:
    // An eventN or jsN node was created, removed or had its permissions
    // changed (udev grants access after it creates the node).
    void DevicesChanged();

private:
    void readEvents();

    int fd_ = -1;
    QSocketNotifier *notifier_ = nullptr;
    QString error_;
};
