// The screen's refresh as a clock to draw on. The rules step on their own
// timer (Timer1, every 30 ms); this one only paints, once a refresh, the
// picture between two steps.
//
// On Wayland it is the compositor's frame callbacks, through
// QWindow::requestUpdate: the next refresh is asked for once a picture has
// gone out, and a window the compositor does not show gets none. A frame
// callback comes as the compositor shows a refresh, and what is drawn for
// it shows at the next one, so each picture is drawn for a period later;
// and where a step will come before that refresh, the step draws it, the
// callback nothing, so that a refresh costs one picture, not two. On X11,
// where requestUpdate is a plain 5 ms timer, it is a timer at the screen's
// refresh rate (QScreen::refreshRate), on whole periods of its own start;
// each picture is drawn for its period's start, so a tick the event loop
// runs a little late still shows the ship where that refresh wants it.
// Neither draws in a window that is not shown.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>

class QWidget;
class QWindow;

class TRefreshClock : public QObject {
    Q_OBJECT
public:
    using TClock = std::chrono::steady_clock;
    // onRefresh draws the picture for the given time, that of the refresh
    // it is for, and says whether it put anything on the screen.
    using TOnRefresh = std::function<bool(TClock::time_point)>;
    TRefreshClock(QWidget &window, TOnRefresh onRefresh, QObject *parent = nullptr);
    // On frame callbacks: whether a step will draw the picture for the
    // refresh at the given time before that refresh (then a callback
    // draws nothing, and the step asks for the next one).
    using TStepWillDraw = std::function<bool(TClock::time_point)>;
    void SetStepWillDraw(TStepWillDraw stepWillDraw) { stepWillDraw_ = std::move(stepWillDraw); }

    // Refreshes come only while running: no game, no drawing.
    void SetRunning(bool running);
    bool Running() const { return running_; }
    bool OnFrameCallbacks() const { return frameCallbacks_; }
    // The period the timer keeps to, where there is one.
    std::chrono::nanoseconds Period() const;
    // On frame callbacks, while running and shown: draws now the picture
    // for the refresh that will show it, that of the last callback's
    // drawing while it is still to come (a step's picture, between two
    // callbacks). Whether anything went on the screen.
    bool DrawForComingRefresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool shown() const;
    void tick();
    void askForNext(bool presented);
    void scheduleTick();

    QWidget &window_;
    TOnRefresh onRefresh_;
    const bool frameCallbacks_;
    QPointer<QWindow> watched_;
    QTimer timer_;
    bool running_ = false;
    TStepWillDraw stepWillDraw_;
    TClock::time_point start_;
    TClock::time_point coming_;
    bool leftToStep_ = false;
};
