// The floor for presenting a game like this one: the least a Qt Widgets
// program does to show a triangle and a disk moving over a black field. A
// main window with the game's menu bar over a fixed 600 x 400 area; a 30 ms
// precise timer moves the triangle every tick and the disk every so often,
// and asks for a repaint of only the rectangles they left and entered.
//
// --every-refresh is the floor for a picture at every refresh of the
// screen: a bare 600 x 400 black widget, alone in its window, with a 40 x 40
// cyan square drifting up its middle at 400 pixels a second (12 pixels a
// 30 ms step, as a drifting ship), moved and repainted, its old box and its
// new one, at each refresh: on Wayland at the compositor's frame callbacks
// (QWindow::requestUpdate), each picture drawn for the refresh that shows
// it, a period on; elsewhere on a precise timer at the screen's refresh
// rate (QScreen::refreshRate), drawn for its period's start.
//
// After half a second to settle it plays for --seconds (30 by default, a
// game's length), then prints the frames (in --every-refresh, the
// pictures), its CPU time, its wake-ups (all threads' context switches) and
// the bytes presented (the area repainted in device pixels, 4 bytes each)
// as `key = value` lines, and quits.
//
// --title TEXT names the window (the driver finds the game's by its title).
//
// --repaint-now paints from the tick itself (QWidget::repaint) instead of
// asking for a later paint (QWidget::update), for comparing the two.

#include "bench/ProcessCost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QScreen>
#include <QWindow>
#include <QMainWindow>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kWidth = 600, kHeight = 400;
constexpr int kShipRadius = 16, kDiskRadius = 8;

class TField : public QWidget {
public:
    TField()
    {
        setFixedSize(kWidth, kHeight);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // One tick: move, then ask for the changed rectangles only.
    void Step()
    {
        const QRect shipBefore = shipBox(), diskBefore = diskBox();
        x_ = (x_ + 3) % kWidth;
        y_ = (y_ + kHeight - 2) % kHeight;
        heading_ = (heading_ + 1) % 24;
        if (++ticks_ % 40 == 0) {
            diskX_ = 40 + (diskX_ + 173) % (kWidth - 80);
            diskY_ = 40 + (diskY_ + 97) % (kHeight - 80);
        }
        QRegion changed = QRegion(shipBefore) + shipBox();
        if (diskBox() != diskBefore)
            changed += QRegion(diskBefore) + diskBox();
        if (repaintNow)
            repaint(changed);
        else
            update(changed);
    }

    bool repaintNow = false;
    double presentedBytes = 0;
    bool counting = false;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (counting)
            presentedBytes += PresentedBytes(event->region(), devicePixelRatioF());
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        p.setPen(Qt::red);
        p.setBrush(Qt::red);
        p.drawEllipse(diskBox().adjusted(0, 0, -1, -1));
        p.setPen(Qt::cyan);
        p.setBrush(Qt::cyan);
        const auto points = ship();
        p.drawPolygon(points.data(), static_cast<int>(points.size()));
    }

private:
    std::array<QPoint, 3> ship() const
    {
        std::array<QPoint, 3> points;
        for (int i = 0; i < 3; ++i) {
            const double a = (heading_ + 8.0 * i) * (2 * M_PI / 24);
            points[i] = QPoint(x_ + static_cast<int>(kShipRadius * std::cos(a)),
                               y_ - static_cast<int>(kShipRadius * std::sin(a)));
        }
        return points;
    }
    QRect shipBox() const
    {
        return QRect(x_ - kShipRadius, y_ - kShipRadius, 2 * kShipRadius + 1, 2 * kShipRadius + 1);
    }
    QRect diskBox() const
    {
        return QRect(diskX_ - kDiskRadius, diskY_ - kDiskRadius, 2 * kDiskRadius, 2 * kDiskRadius);
    }

    int x_ = 300, y_ = 380, heading_ = 6;
    int diskX_ = 100, diskY_ = 100;
    int ticks_ = 0;
};

// What either mode prints of its run: `frames` pictures in `wallMs`.
void printFigures(const QWidget &field, long frames, double wallMs, const TCost &spent,
                  double presentedBytes)
{
    const double n = static_cast<double>(frames);
    std::printf("platform = %s\n", qPrintable(QGuiApplication::platformName()));
    std::printf("device_pixel_ratio = %.2f\n", field.devicePixelRatioF());
    std::printf("frames = %ld\n", frames);
    std::printf("pictures_per_s = %.2f\n", 1000.0 * n / wallMs);
    std::printf("cpu_ms = %.1f\n", spent.cpuSeconds * 1000.0);
    std::printf("cpu_percent = %.2f\n", 100.0 * spent.cpuSeconds * 1000.0 / wallMs);
    PrintCostPerFrame(spent, n);
    std::printf("presented_bytes_per_frame = %.0f\n", presentedBytes / n);
}

// The square drifting up at every refresh.
class TSquareField : public QWidget {
public:
    using TClock = std::chrono::steady_clock;
    static constexpr int kSide = 40;
    static constexpr double kPixelsPerSecond = 400;

    TSquareField()
    {
        setFixedSize(kWidth, kHeight);
        setAttribute(Qt::WA_OpaquePaintEvent);
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            const auto since = TClock::now() - start_;
            Move(start_ + since / period() * period());
            scheduleTick();
        });
    }

    void Start()
    {
        start_ = TClock::now();
        running_ = true;
        frameCallbacks_ = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
        if (frameCallbacks_) {
            windowHandle()->installEventFilter(this);
            windowHandle()->requestUpdate();
        } else {
            scheduleTick();
        }
    }
    void Stop()
    {
        running_ = false;
        timer_.stop();
    }

    // The square where `at` wants it, its old box and its new one repainted.
    void Move(TClock::time_point at)
    {
        const QRegion before = box();
        const double travelled = kPixelsPerSecond * std::chrono::duration<double>(at - start_).count();
        top_ = static_cast<int>(std::fmod(kHeight - kSide - travelled, kHeight) + kHeight) % kHeight;
        const QRegion changed = before + box();
        if (counting)
            presentedBytes += PresentedBytes(changed, devicePixelRatioF());
        ++pictures;
        repaint(changed);
    }

    long pictures = 0;
    double presentedBytes = 0;
    bool counting = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == windowHandle() && event->type() == QEvent::UpdateRequest) {
            if (running_) {
                Move(TClock::now() + period());
                windowHandle()->requestUpdate();
            }
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        for (const QRect &r : box())
            p.fillRect(r, Qt::cyan);
    }

private:
    // Across the top edge, in two parts, as the ship wraps.
    QRegion box() const
    {
        const QRect square(kWidth / 2 - kSide / 2, top_, kSide, kSide);
        return QRegion(square) + QRegion(square.translated(0, -kHeight));
    }
    std::chrono::nanoseconds period() const
    {
        const QScreen *s = screen();
        const qreal hz = s && s->refreshRate() >= 1 ? s->refreshRate() : 60.0;
        return std::chrono::nanoseconds(std::llround(1e9 / hz));
    }
    void scheduleTick()
    {
        if (!running_)
            return;
        const auto since = TClock::now() - start_;
        const auto next = start_ + (since / period() + 1) * period();
        timer_.start(std::max(std::chrono::ceil<std::chrono::milliseconds>(next - TClock::now()),
                              std::chrono::milliseconds(0)));
    }

    QTimer timer_;
    TClock::time_point start_;
    bool running_ = false, frameCallbacks_ = false;
    int top_ = kHeight - kSide;
};

// --every-refresh: the square, for `seconds` after half a second.
int everyRefresh(QApplication &app, double seconds, const QString &title)
{
    TSquareField field;
    field.setWindowTitle(title);
    field.show();
    TCost startCost, spent;
    QElapsedTimer clock;
    long startPictures = 0;
    QTimer::singleShot(500, &field, [&] {
        field.Start();
        field.counting = true;
        startPictures = field.pictures;
        startCost = TCost::Now();
        clock.start();
    });
    double wallMs = 0;
    long pictures = 0;
    QTimer::singleShot(500 + static_cast<int>(seconds * 1000), &field, [&] {
        spent = TCost::Now() - startCost;
        wallMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        pictures = field.pictures - startPictures;
        field.Stop();
        field.counting = false;
        QApplication::quit();
    });
    const int rc = app.exec();
    if (pictures == 0)
        return 2;
    std::printf("refresh_hz = %.2f\n", field.screen() ? field.screen()->refreshRate() : 0.0);
    std::printf("pictures = %ld\n", pictures);
    printFigures(field, pictures, wallMs, spent, field.presentedBytes);
    return rc;
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    double seconds = 30;
    const QStringList args = QCoreApplication::arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--seconds")); at >= 0 && at + 1 < args.size())
        seconds = args[at + 1].toDouble();
    QString title = QStringLiteral("Floor window");
    if (const qsizetype at = args.indexOf(QStringLiteral("--title")); at >= 0 && at + 1 < args.size())
        title = args[at + 1];
    if (args.contains(QStringLiteral("--every-refresh")))
        return everyRefresh(app, seconds, title);

    QMainWindow window;
    window.setWindowTitle(title);
    QMenuBar *bar = window.menuBar();
    bar->setNativeMenuBar(false);
    for (const char *caption : {"&Start(F2)", "    Your Score:", "0", "    Hi Score:", "0",
                                "    Time:", "30"})
        bar->addAction(QString::fromUtf8(caption));
    auto *field = new TField;
    field->repaintNow = args.contains(QStringLiteral("--repaint-now"));
    window.setCentralWidget(field);
    window.show();

    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(30);
    long frames = 0;
    QObject::connect(&ticker, &QTimer::timeout, field, [&] {
        field->Step();
        ++frames;
    });

    TCost startCost, spent;
    QElapsedTimer clock;
    QTimer::singleShot(500, &window, [&] {
        field->counting = true;
        startCost = TCost::Now();
        clock.start();
        ticker.start();
    });
    double wallMs = 0;
    QTimer::singleShot(500 + static_cast<int>(seconds * 1000), &window, [&] {
        spent = TCost::Now() - startCost;
        wallMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        ticker.stop();
        field->counting = false;
        QApplication::quit();
    });
    const int rc = app.exec();
    if (frames == 0)
        return 2;
    printFigures(*field, frames, wallMs, spent, field->presentedBytes);
    return rc;
}
