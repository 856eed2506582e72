// Thin stand-ins, on Qt, for the handful of window components the game is
// built from: menu items, timers and picture controls with their canvas.
// Each does what the game relies on and no more.
#pragma once

#include <QAction>
#include <QImage>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

// 0x00BBGGRR, low byte red.
using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clAqua = 0xFFFF00;

QColor ToQColor(TColor color);

// A top-level item of the menu bar. Setting a caption or state it already
// has changes nothing.
class TMenuItem {
public:
    explicit TMenuItem(QAction *action) : action_(action) {}
    QString Caption() const { return action_->text(); }
    void SetCaption(const QString &caption) { action_->setText(caption); }
    bool Enabled() const { return action_->isEnabled(); }
    void SetEnabled(bool enabled) { action_->setEnabled(enabled); }
    QAction *Action() const { return action_; }

private:
    QAction *action_;
};

// A periodic timer. Enabling starts a fresh period, so the first tick comes
// one whole interval later; once disabled, no further tick reaches OnTimer,
// not even one the event loop had already queued.
class TTimer : public QObject {
    Q_OBJECT
public:
    TTimer(int intervalMs, std::function<void()> onTimer, QObject *parent = nullptr);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    int Interval() const { return timer_.interval(); }
    // For observers (benchmarks, soak checks): the underlying Qt timer.
    const QTimer &Timer() const { return timer_; }

private:
    void tick();

    QTimer timer_;
    std::function<void()> onTimer_;
    bool enabled_ = false;
};

struct TRect {
    int left, top, right, bottom;  // right and bottom exclusive
};

class TImage;

// Drawing on a picture with a one-pixel pen and a solid brush, no
// antialiasing. Every operation marks the picture as changed.
class TCanvas {
public:
    explicit TCanvas(TImage &owner) : owner_(owner) {}
    void SetPenColor(TColor color) { pen_ = color; }
    void SetBrushColor(TColor color) { brush_ = color; }
    TRect ClipRect() const;
    void FillRect(const TRect &r);
    // The ellipse inscribed in the box, covering columns left..right-1 and
    // rows top..bottom-1.
    void Ellipse(int left, int top, int right, int bottom);
    // Closed polygon, outline through the points; clipped at the edges.
    void Polygon(std::span<const QPoint> points);
    // Pixel-for-pixel copy from another canvas (equal-sized rectangles).
    void CopyRect(const TRect &dest, const TCanvas &source, const TRect &sourceRect);

private:
    TImage &owner_;
    TColor pen_ = clBlack;
    TColor brush_ = 0xFFFFFF;
};

// A picture control: holds no picture until its canvas is first asked for,
// then one 600 x 400 bitmap of its own size, white at first, for good. While
// visible it paints that bitmap unscaled at its top-left corner, over the
// whole area, so nothing behind it needs erasing.
class TImage : public QWidget {
public:
    TImage(int width, int height, QWidget *parent = nullptr);
    TCanvas &Canvas();
    bool HasPicture() const { return picture_.has_value(); }
    const QImage &Picture() const { return *picture_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend class TCanvas;
    QImage &image() { return *picture_; }
    void changed();

    std::optional<QImage> picture_;
    TCanvas canvas_{*this};
};
