// The floor for presenting a game like this one: the least a Qt Widgets
// program does to show a triangle and a disk moving over a black field. A
// main window with the game's menu bar over a fixed 600 x 400 area; a 30 ms
// precise timer moves the triangle every tick and the disk every so often,
// and asks for a repaint of only the rectangles they left and entered.
//
// After half a second to settle it plays for --seconds (30 by default, a
// game's length), then prints the frames, its CPU time, its wake-ups (all
// threads' context switches) and the bytes presented (the area repainted in
// device pixels, 4 bytes each) as `key = value` lines, and quits.
//
// --repaint-now paints from the tick itself (QWidget::repaint) instead of
// asking for a later paint (QWidget::update), for comparing the two.

#include "bench/ProcessCost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <array>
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

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    double seconds = 30;
    const QStringList args = QCoreApplication::arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--seconds")); at >= 0 && at + 1 < args.size())
        seconds = args[at + 1].toDouble();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Floor window"));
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
    const double n = static_cast<double>(frames);
    std::printf("platform = %s\n", qPrintable(QGuiApplication::platformName()));
    std::printf("device_pixel_ratio = %.2f\n", field->devicePixelRatioF());
    std::printf("frames = %ld\n", frames);
    std::printf("cpu_ms = %.1f\n", spent.cpuSeconds * 1000.0);
    std::printf("cpu_percent = %.2f\n", 100.0 * spent.cpuSeconds * 1000.0 / wallMs);
    PrintCostPerFrame(spent, n);
    std::printf("presented_bytes_per_frame = %.0f\n", field->presentedBytes / n);
    return rc;
}
