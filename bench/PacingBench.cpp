// One whole game in the real window on the real timers, watched from the
// outside: the game is started through its Start command, the player holds
// thrust and a turn all game long, and an event filter on the application
// notes when each frame tick and each second tick arrives, before the game
// handles it. When the end-of-game message comes up, a polling timer closes
// it the way the player would.
//
// Prints the frames in the game, the interval between frames (mean, median,
// 99th percentile, largest), the game's length from Start to the message and
// the CPU time the process used over it, as `key = value` lines. Alongside,
// for comparison, how evenly a bare thread in the same process kept a 30 ms
// beat over the same 30 seconds; its own CPU time is left out of the game's.
//
// Beside them, the figures the floor window (FloorWindow.cpp) prints for
// itself: CPU time and wake-ups per frame, the wake-ups summed over the
// process's threads less the bare thread's own, and the bytes presented per
// frame: the area of the playfield the window repainted, in device pixels,
// 4 bytes each; and the pictures a second that went to the screen, the
// steps' and those drawn between them.
//
// --dump FILE writes each frame's time from Start, its interval and the CPU
// time the GUI thread spent since the frame before, one frame a line.
//
// Runs on whatever platform Qt picks: a (virtual) X display, or
// QT_QPA_PLATFORM=offscreen.

#include "bench/ProcessCost.h"
#include "game/GameClock.h"
#include "qt/Form1.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPaintEvent>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

using TClock = std::chrono::steady_clock;

long contextSwitches()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_nvcsw + u.ru_nivcsw;
}

double ms(TClock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The machine's own pacing, for comparison: a bare thread sleeping to an
// absolute 30 ms grid, half a period off the game's so that the two never
// wake at the same moment. What it cannot hold, no event loop can.
class TReferenceTicker {
public:
    void Start(TClock::time_point gameStart)
    {
        thread_ = std::thread([this, gameStart] { run(gameStart); });
    }
    void RequestStop() { stop_ = true; }
    void Join()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    std::vector<double> intervals;  // ms
    std::vector<double> lateness;   // ms
    double cpuSeconds = 0;
    long wakeups = 0;  // its own context switches, left out of the game's

private:
    void run(TClock::time_point gameStart)
    {
        using namespace std::chrono;
        // steady_clock is CLOCK_MONOTONIC on Linux.
        auto due = gameStart + milliseconds(kFrameIntervalMs / 2);
        TClock::time_point last{};
        while (!stop_) {
            due += milliseconds(kFrameIntervalMs);
            const auto sinceEpoch = duration_cast<nanoseconds>(due.time_since_epoch()).count();
            const timespec at{static_cast<time_t>(sinceEpoch / 1'000'000'000),
                              static_cast<long>(sinceEpoch % 1'000'000'000)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
            }
            const auto now = TClock::now();
            lateness.push_back(ms(now - due));
            if (last != TClock::time_point{})
                intervals.push_back(ms(now - last));
            last = now;
        }
        wakeups = ThreadWakeups();
        cpuSeconds = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    }

    std::thread thread_;
    std::atomic<bool> stop_ = false;
};

// Sees every event before its receiver does; keeps only the times.
class TTickObserver : public QObject {
public:
    TTickObserver(const QObject *frameTimer, const QObject *secondTimer, const QWidget *field,
                  TReferenceTicker &reference)
        : frameTimer_(frameTimer), secondTimer_(secondTimer), field_(field), reference_(reference)
    {
        frames.reserve(2048);
        seconds.reserve(64);
    }

    void Start()
    {
        watching_ = true;
        start = TClock::now();
        startCost = TCost::Now();
        startSwitches = contextSwitches();
        reference_.Start(start);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watching_)
            return false;
        if (event->type() == QEvent::Timer) {
            if (watched == frameTimer_) {
                frames.push_back(TClock::now());
                frameThreadCpu.push_back(CpuSeconds(CLOCK_THREAD_CPUTIME_ID));
            }
            else if (watched == secondTimer_)
                seconds.push_back(TClock::now());
        } else if (event->type() == QEvent::Paint && watched == field_) {
            presentedBytes += PresentedBytes(static_cast<QPaintEvent *>(event)->region(),
                                             field_->devicePixelRatioF());
        } else if (event->type() == QEvent::Show && qobject_cast<QMessageBox *>(watched)) {
            end = TClock::now();
            spent = TCost::Now() - startCost;
            endSwitches = contextSwitches();
            watching_ = false;
            ended = true;
            reference_.RequestStop();
        }
        return false;
    }

    std::vector<TClock::time_point> frames, seconds;
    std::vector<double> frameThreadCpu;  // the GUI thread's CPU time at each frame tick
    TClock::time_point start, end;
    TCost startCost, spent;
    long startSwitches = 0, endSwitches = 0;
    double presentedBytes = 0;
    bool ended = false;

private:
    const QObject *frameTimer_;
    const QObject *secondTimer_;
    const QWidget *field_;
    TReferenceTicker &reference_;
    bool watching_ = false;
};

void press(QWidget *target, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// Nearest rank.
double percentile(std::vector<double> sorted, double p)
{
    if (sorted.empty())
        return 0;
    std::sort(sorted.begin(), sorted.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * sorted.size()));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Spindart"));
    QApplication::setApplicationDisplayName(QStringLiteral("Spindart"));

    TForm1 form;
    TReferenceTicker reference;
    TTickObserver observer(&form.Timer1->Timer(), &form.Timer2->Timer(), form.fg, reference);
    app.installEventFilter(&observer);
    form.show();

    // Once the window has settled, Start as the player does, then hold
    // thrust and the left arrow: the ship spins, drifts and wraps all game.
    std::uint64_t picturesAtStart = 0;
    QTimer::singleShot(500, &form, [&] {
        picturesAtStart = form.fg->Presentations();
        observer.Start();
        form.New1.Action()->trigger();
        press(&form, Qt::Key_Space);
        press(&form, Qt::Key_Left);
    });

    // The player closes the message: OK as soon as it is there.
    QTimer closer;
    closer.setInterval(100);
    QObject::connect(&closer, &QTimer::timeout, &app, [&] {
        if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            box->accept();
            closer.stop();
            QTimer::singleShot(0, &app, &QApplication::quit);
        }
    });
    // Polling only towards the end: its own wake-ups would count as the game's.
    QTimer::singleShot(500 + (kGameSeconds - 1) * 1000, &closer, [&] { closer.start(); });

    // A game that never ends is a result too.
    QTimer::singleShot(45'000, &app, [] {
        std::fputs("pacing_bench: no end-of-game message after 45 s\n", stderr);
        QApplication::exit(2);
    });

    const int rc = app.exec();
    const auto pictures = static_cast<long>(form.fg->Presentations() - picturesAtStart);
    reference.Join();
    if (rc != 0 || !observer.ended)
        return rc != 0 ? rc : 2;

    // Frames of this game: the ticks between Start and the message.
    const auto &f = observer.frames;
    std::vector<double> intervals;
    for (std::size_t i = 1; i < f.size(); ++i)
        intervals.push_back(ms(f[i] - f[i - 1]));
    double sum = 0, largest = 0;
    for (double d : intervals) {
        sum += d;
        largest = std::max(largest, d);
    }
    const double mean = intervals.empty() ? 0 : sum / static_cast<double>(intervals.size());
    const double gameMs = ms(observer.end - observer.start);
    // Less the reference thread's own CPU time and few wake-ups.
    TCost game = observer.spent;
    game.cpuSeconds -= reference.cpuSeconds;
    game.wakeups -= reference.wakeups;
    const double cpuMs = game.cpuSeconds * 1000.0;

    // --dump FILE: one line per frame, its time from Start and its interval.
    const QStringList args = QCoreApplication::arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--dump")); at >= 0 && at + 1 < args.size()) {
        if (FILE *out = std::fopen(qPrintable(args[at + 1]), "w")) {
            for (std::size_t i = 0; i < f.size(); ++i)
                std::fprintf(out, "%.3f %.3f %.3f\n", ms(f[i] - observer.start),
                             i == 0 ? 0.0 : intervals[i - 1],
                             i == 0 ? 0.0
                                    : 1000.0 * (observer.frameThreadCpu[i]
                                                - observer.frameThreadCpu[i - 1]));
            std::fclose(out);
        }
    }

    std::printf("platform = %s\n", qPrintable(QGuiApplication::platformName()));
    std::printf("frames = %zu\n", f.size());
    std::printf("frame_interval_mean_ms = %.3f\n", mean);
    std::printf("frame_interval_median_ms = %.3f\n", percentile(intervals, 50));
    std::printf("frame_interval_p99_ms = %.3f\n", percentile(intervals, 99));
    std::printf("frame_interval_max_ms = %.3f\n", largest);
    std::printf("frame_interval_min_ms = %.3f\n", intervals.empty() ? 0.0
                : *std::min_element(intervals.begin(), intervals.end()));
    if (!f.empty()) {
        std::printf("first_frame_after_start_ms = %.3f\n", ms(f.front() - observer.start));
        // Where the last frame fell against the 30 ms grid from Start.
        std::printf("last_frame_drift_ms = %.3f\n",
                    ms(f.back() - observer.start) - kFrameIntervalMs * static_cast<double>(f.size()));
    }
    // How late each frame came against its place on the grid from Start.
    std::vector<double> late;
    for (std::size_t i = 0; i < f.size(); ++i)
        late.push_back(ms(f[i] - observer.start) - kFrameIntervalMs * static_cast<double>(i + 1));
    std::printf("frame_lateness_median_ms = %.3f\n", percentile(late, 50));
    std::printf("frame_lateness_p99_ms = %.3f\n", percentile(late, 99));
    std::printf("frame_lateness_max_ms = %.3f\n",
                late.empty() ? 0.0 : *std::max_element(late.begin(), late.end()));
    std::printf("second_ticks = %zu\n", observer.seconds.size());
    if (!observer.seconds.empty())
        std::printf("last_second_tick_s = %.4f\n", ms(observer.seconds.back() - observer.start) / 1000.0);
    std::printf("reference_interval_p99_ms = %.3f\n", percentile(reference.intervals, 99));
    std::printf("reference_interval_max_ms = %.3f\n",
                reference.intervals.empty() ? 0.0
                : *std::max_element(reference.intervals.begin(), reference.intervals.end()));
    std::printf("reference_lateness_median_ms = %.3f\n", percentile(reference.lateness, 50));
    std::printf("reference_lateness_p99_ms = %.3f\n", percentile(reference.lateness, 99));
    std::printf("game_length_s = %.4f\n", gameMs / 1000.0);
    std::printf("game_cpu_ms = %.1f\n", cpuMs);
    std::printf("process_cpu_ms = %.1f\n", observer.spent.cpuSeconds * 1000.0);
    std::printf("reference_cpu_ms = %.1f\n", reference.cpuSeconds * 1000.0);
    std::printf("game_cpu_percent = %.2f\n", 100.0 * cpuMs / gameMs);
    std::printf("game_context_switches = %ld\n", observer.endSwitches - observer.startSwitches);
    const double frames = std::max<double>(1, static_cast<double>(f.size()));
    std::printf("device_pixel_ratio = %.2f\n", form.fg->devicePixelRatioF());
    PrintCostPerFrame(game, frames);
    std::printf("presented_bytes_per_frame = %.0f\n", observer.presentedBytes / frames);
    // Pictures that went to the screen, a step's and those between steps.
    std::printf("pictures = %ld\n", pictures);
    std::printf("pictures_per_s = %.2f\n", 1000.0 * static_cast<double>(pictures) / gameMs);
    return 0;
}
