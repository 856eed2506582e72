#include "qt/RefreshClock.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace

TRefreshClock::TRefreshClock(QWidget &window, TOnRefresh onRefresh, QObject *parent)
    : QObject(parent), window_(window), onRefresh_(std::move(onRefresh)),
      frameCallbacks_(onWayland())
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (frameCallbacks_) {
            // Nothing went out last time, so no frame callback is coming:
            // ask again a refresh later rather than at once, over and over.
            leftToStep_ = false;
            if (running_ && watched_)
                watched_->requestUpdate();
            return;
        }
        tick();
        scheduleTick();
    });
}

std::chrono::nanoseconds TRefreshClock::Period() const
{
    const QScreen *screen = window_.screen();
    // Qt reports 60 where the screen does not say (Xvfb).
    const qreal hz = screen && screen->refreshRate() >= 1 ? screen->refreshRate() : 60.0;
    return std::chrono::nanoseconds(std::llround(1e9 / hz));
}

void TRefreshClock::SetRunning(bool running)
{
    if (running == running_)
        return;
    running_ = running;
    leftToStep_ = false;
    if (!running) {
        timer_.stop();
        return;
    }
    if (frameCallbacks_) {
        QWindow *window = window_.windowHandle();
        if (watched_ != window) {
            if (watched_)
                watched_->removeEventFilter(this);
            watched_ = window;
            if (window)
                window->installEventFilter(this);
        }
        if (watched_)
            watched_->requestUpdate();
        return;
    }
    start_ = TClock::now();
    scheduleTick();
}

bool TRefreshClock::shown() const
{
    const QWindow *window = window_.windowHandle();
    return window && window->isExposed() && !window_.isMinimized();
}

void TRefreshClock::tick()
{
    if (!running_ || !shown())
        return;
    // The start of the period this tick falls in: the refresh it is for.
    const auto period = Period();
    onRefresh_(start_ + (TClock::now() - start_) / period * period);
}

bool TRefreshClock::DrawForComingRefresh()
{
    if (!frameCallbacks_ || !running_)
        return false;
    const bool presented = shown() && onRefresh_(std::max(coming_, TClock::now()));
    if (leftToStep_) {
        leftToStep_ = false;
        timer_.stop();
        askForNext(presented);
    }
    return presented;
}

void TRefreshClock::askForNext(bool presented)
{
    if (!frameCallbacks_)
        return;
    // A picture that went out brings a frame callback with the next
    // refresh; without one, a refresh later is the soonest worth drawing.
    if (presented)
        watched_->requestUpdate();
    else
        timer_.start(std::chrono::duration_cast<std::chrono::milliseconds>(Period()));
}

bool TRefreshClock::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == watched_ && event->type() == QEvent::UpdateRequest && running_) {
        // A window not shown draws nothing, and looks again a refresh later.
        coming_ = TClock::now() + Period();
        if (shown() && stepWillDraw_ && stepWillDraw_(coming_)) {
            // In case the step does not come after all: a refresh later.
            leftToStep_ = true;
            timer_.start(std::chrono::duration_cast<std::chrono::milliseconds>(2 * Period()));
            return true;
        }
        askForNext(shown() && onRefresh_(coming_));
        // Taken here: the widget window would repaint the whole window for
        // it, menu bar and all, every refresh. The playfield has painted
        // what changed already, and widgets ask for their own paints with
        // update requests of their own, sent to the widget.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TRefreshClock::scheduleTick()
{
    if (!running_)
        return;
    // On whole periods from the start, so the rate is the screen's to the
    // nanosecond although a timer counts whole milliseconds; a period
    // missed (a frozen program) is skipped, not made up.
    const auto period = Period();
    const auto since = TClock::now() - start_;
    const auto next = start_ + (since / period + 1) * period;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - TClock::now());
    timer_.start(std::max(wait, std::chrono::milliseconds(0)));
}
