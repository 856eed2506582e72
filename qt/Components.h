// Thin stand-ins, on Qt, for the handful of window components the game is
// built from: menu items, timers and picture controls with their canvas.
// Each does what the game relies on and no more.
#pragma once

#include "midend/Canvas.h"

#include <QAction>
#include <QImage>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

QColor ToQColor(TColor color);

// A top-level item of the menu bar. Setting a caption or state it already
// has changes nothing; a change is told to screen readers, once.
class TMenuItem {
public:
    explicit TMenuItem(QAction *action) : action_(action) {}
    QString Caption() const { return action_->text(); }
    void SetCaption(const QString &caption);
    bool Enabled() const { return action_->isEnabled(); }
    void SetEnabled(bool enabled);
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

class TImage;

// A picture's canvas: the shapes come from the shared raster, so they are
// the same pixels as on every other front end. Every operation marks the
// picture as changed, and notes the box it drew in: after a fill of the
// whole picture, the picture is that one colour outside those boxes, which
// lets a copy find what changed by looking inside them alone.
class TImageCanvas final : public TCanvas {
public:
    explicit TImageCanvas(TImage &owner) : owner_(owner) {}
    void SetPenColor(TColor color) override { pen_ = color; }
    void SetBrushColor(TColor color) override { brush_ = color; }
    TRect ClipRect() const override;
    void FillRect(const TRect &r) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void Polygon(std::span<const TPoint> points) override;
    void CopyRect(const TRect &dest, TCanvas &source, const TRect &sourceRect) override;

private:
    void inked(const QRect &box);

    TImage &owner_;
    TColor pen_ = clBlack;
    TColor brush_ = 0xFFFFFF;
};

// A picture control: holds no picture until its canvas is first asked for,
// then one bitmap of the size it was made with, white at first, for good.
// While visible it paints that bitmap at its top-left corner, each bitmap
// pixel a square of N x N device pixels, N the screen's device pixel ratio
// rounded to a whole number (at least 1), so that a picture pixel never comes
// out wider than its neighbour. Its own size follows: the bitmap's size times
// N in device pixels, rounded up to whole logical pixels; the sliver of
// device pixels this leaves past the bitmap's right and bottom edges shows
// the face colour.
// Nothing behind it needs erasing.
//
// A whole-picture copy into it repaints only the picture pixels it changed,
// at once or, while presenting is held, at the next Present; every other
// drawing, the first picture, an expose or a change of scale repaints it
// whole.
class TImage : public QWidget, public TPicture {
    Q_OBJECT
public:
    TImage(int width, int height, QWidget *parent = nullptr);
    TCanvas &Canvas() override;
    bool HasPicture() const { return picture_.has_value(); }
    const QImage &Picture() const { return *picture_; }
    // How many times it has put pixels on the screen.
    std::uint64_t Presentations() const { return presentations_; }
    // While held, what a copy changes waits for Present to reach the
    // screen, so that a display clock shows one picture a refresh; letting
    // go presents what waits.
    void HoldPresenting(bool hold);
    void Present();

    // The logical size that holds a picture of pictureSize at that ratio.
    static QSize SizeFor(QSize pictureSize, qreal devicePixelRatio);
    // The widget area that shows the given picture pixels.
    QRect ToWidget(const QRect &pictureRect) const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    friend class TImageCanvas;
    QImage &image() { return *picture_; }
    void changed();
    void changed(const QRegion &pictureRegion);
    void fitToScale();

    QSize pictureSize_;
    std::optional<QImage> picture_;
    // What the picture holds, in short: one colour (when known) outside the
    // boxes drawn in since it was filled whole.
    std::optional<QRgb> plain_;
    QRegion ink_;
    TImageCanvas canvas_{*this};
    std::uint64_t presentations_ = 0;
    bool holding_ = false;
    QRegion waiting_;  // widget area changed and not yet presented
    bool shownWhole_ = false;  // the screen shows the picture, not the face colour
    qreal sizedFor_ = 0;       // the device pixel ratio the size was set for
};
