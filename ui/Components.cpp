#include "ui/Components.h"

#include <QPainter>

QColor ToQColor(TColor color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TTimer::TTimer(int intervalMs, std::function<void()> onTimer, QObject *parent)
    : QObject(parent), onTimer_(std::move(onTimer))
{
    // The default coarse timer may shift a 30 ms period by several ms.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &TTimer::tick);
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (enabled)
        timer_.start();
    else
        timer_.stop();
}

void TTimer::tick()
{
    if (enabled_)
        onTimer_();
}

TRect TCanvas::ClipRect() const
{
    return {0, 0, owner_.image().width(), owner_.image().height()};
}

void TCanvas::FillRect(const TRect &r)
{
    QPainter p(&owner_.image());
    p.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), ToQColor(brush_));
    owner_.changed();
}

void TCanvas::Ellipse(int left, int top, int right, int bottom)
{
    QPainter p(&owner_.image());
    p.setPen(ToQColor(pen_));
    p.setBrush(ToQColor(brush_));
    // With a one-pixel pen Qt's outline reaches one past the rectangle's
    // width and height.
    p.drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
    owner_.changed();
}

void TCanvas::Polygon(std::span<const QPoint> points)
{
    QPainter p(&owner_.image());
    p.setPen(ToQColor(pen_));
    p.setBrush(ToQColor(brush_));
    p.drawPolygon(points.data(), static_cast<int>(points.size()));
    // Qt's aliased outline can stop a pixel short of a vertex on the right or
    // bottom; the outline goes through every point.
    p.drawPoints(points.data(), static_cast<int>(points.size()));
    owner_.changed();
}

void TCanvas::CopyRect(const TRect &dest, const TCanvas &source, const TRect &sourceRect)
{
    QPainter p(&owner_.image());
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QRect(dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top),
                source.owner_.image(),
                QRect(sourceRect.left, sourceRect.top, sourceRect.right - sourceRect.left,
                      sourceRect.bottom - sourceRect.top));
    owner_.changed();
}

TImage::TImage(int width, int height, QWidget *parent) : QWidget(parent)
{
    setFixedSize(width, height);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TCanvas &TImage::Canvas()
{
    if (!picture_) {
        picture_.emplace(size(), QImage::Format_RGB32);
        picture_->fill(Qt::white);
    }
    return canvas_;
}

void TImage::changed()
{
    if (isVisible())
        update();
}

void TImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!picture_) {
        // No frame yet: the window's plain face colour.
        p.fillRect(rect(), palette().color(QPalette::Button));
        return;
    }
    // Scaled only on high-density screens, nearest neighbour, so pixels stay crisp.
    p.drawImage(rect(), *picture_);
}
