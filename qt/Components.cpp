#include "qt/Components.h"

#include "midend/Raster.h"
#include "midend/WholeScale.h"
#include "qt/Accessibility.h"
#include "qt/ChangedPixels.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

QColor ToQColor(TColor color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

void TMenuItem::SetCaption(const QString &caption)
{
    if (caption == action_->text())
        return;
    action_->setText(caption);
    NotifyNameChanged(action_);
}

void TMenuItem::SetEnabled(bool enabled)
{
    if (enabled == action_->isEnabled())
        return;
    action_->setEnabled(enabled);
    NotifyEnabledChanged(action_);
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

TRect TImageCanvas::ClipRect() const
{
    return {0, 0, owner_.image().width(), owner_.image().height()};
}

void TImageCanvas::inked(const QRect &box)
{
    owner_.ink_ += box & QRect(QPoint(0, 0), owner_.image().size());
}

void TImageCanvas::FillRect(const TRect &r)
{
    QImage &image = owner_.image();
    const QRect box(r.left, r.top, r.right - r.left, r.bottom - r.top);
    const QColor colour = ToQColor(brush_);
    QPainter p(&image);
    if (box.contains(image.rect()) && owner_.plain_ == colour.rgb()) {
        // The picture is already this colour outside the boxes drawn in
        // since its last fill: writing those boxes fills it whole.
        for (const QRect &drawn : owner_.ink_)
            p.fillRect(drawn, colour);
    } else {
        p.fillRect(box, colour);
    }
    p.end();
    if (box.contains(image.rect())) {
        owner_.plain_ = image.pixel(0, 0);
        owner_.ink_ = QRegion();
    } else {
        inked(box);
    }
    owner_.changed();
}

namespace {

TPixels pixelsOf(QImage &image)
{
    // Format_RGB32 keeps one 0xffRRGGBB word a pixel.
    return {reinterpret_cast<std::uint32_t *>(image.bits()), image.width(), image.height(),
            image.bytesPerLine() / 4};
}

std::uint32_t pixelOf(TColor color)
{
    return ToQColor(color).rgb();
}

QRect toQRect(const TRect &r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

}  // namespace

void TImageCanvas::Ellipse(int left, int top, int right, int bottom)
{
    const TRect box{left, top, right, bottom};
    DrawEllipse(pixelsOf(owner_.image()), box, pixelOf(pen_), pixelOf(brush_));
    inked(toQRect(EllipseBounds(box)));
    owner_.changed();
}

void TImageCanvas::Polygon(std::span<const TPoint> points)
{
    DrawPolygon(pixelsOf(owner_.image()), points, pixelOf(pen_), pixelOf(brush_));
    inked(toQRect(PolygonBounds(points)));
    owner_.changed();
}

void TImageCanvas::CopyRect(const TRect &dest, TCanvas &sourceCanvas, const TRect &sourceRect)
{
    // Pictures of one front end copy among themselves.
    const auto &source = static_cast<const TImageCanvas &>(sourceCanvas);
    QImage &to = owner_.image();
    const TImage &fromImage = source.owner_;
    const QImage &from = *fromImage.picture_;
    const QRect whole = to.rect();
    const QRect destRect(dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top);
    const QRect fromRect(sourceRect.left, sourceRect.top, sourceRect.right - sourceRect.left,
                         sourceRect.bottom - sourceRect.top);
    // The frame's copy, bg whole into fg: compared while copied, so that the
    // screen is told about the few pixels that changed and no others. When
    // both pictures are the same plain colour outside their drawn boxes,
    // only those boxes can differ.
    if (destRect == whole && fromRect == whole && from.size() == to.size()
        && from.format() == to.format() && to.depth() == 32) {
        const bool samePlain = owner_.plain_ && fromImage.plain_ && *owner_.plain_ == *fromImage.plain_;
        const QRegion within = samePlain ? owner_.ink_ + fromImage.ink_ : QRegion(whole);
        const QRegion changed = CopyChangedPixels(to, from, within);
        owner_.plain_ = fromImage.plain_;
        owner_.ink_ = fromImage.ink_;
        owner_.changed(changed);
        return;
    }
    QPainter p(&to);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(destRect, from, fromRect);
    p.end();
    inked(destRect);
    owner_.changed();
}

TImage::TImage(int width, int height, QWidget *parent)
    : QWidget(parent), pictureSize_(width, height)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    fitToScale();
}

QSize TImage::SizeFor(QSize pictureSize, qreal devicePixelRatio)
{
    const int n = WholeScale(devicePixelRatio);
    // 1200 / 1.5 must stay 800, not become 801 through rounding error.
    const auto logical = [&](int pixels) {
        return static_cast<int>(std::ceil(pixels * n / devicePixelRatio - 1e-6));
    };
    return {logical(pictureSize.width()), logical(pictureSize.height())};
}

namespace {

// The smallest rectangle of whole pixels that covers `r` scaled by k: edges
// rounded outwards, with a little slack so that 1200 / 1.5 stays 800 and
// does not become 801 through rounding error.
QRect scaledOutwards(const QRect &r, qreal k)
{
    const int left = static_cast<int>(std::floor(r.left() * k + 1e-6));
    const int top = static_cast<int>(std::floor(r.top() * k + 1e-6));
    const int right = static_cast<int>(std::ceil((r.right() + 1) * k - 1e-6));
    const int bottom = static_cast<int>(std::ceil((r.bottom() + 1) * k - 1e-6));
    return QRect(left, top, right - left, bottom - top);
}

}  // namespace

QRect TImage::ToWidget(const QRect &pictureRect) const
{
    const qreal dpr = devicePixelRatioF();
    return scaledOutwards(pictureRect, WholeScale(dpr) / dpr);
}

void TImage::fitToScale()
{
    const qreal dpr = devicePixelRatioF();
    sizedFor_ = dpr;
    const QSize fitting = SizeFor(pictureSize_, dpr);
    if (minimumSize() != fitting || maximumSize() != fitting)
        setFixedSize(fitting);
}

bool TImage::event(QEvent *event)
{
    // A move to another screen or a new scale on this one: the new size
    // repaints the whole picture.
    switch (event->type()) {
    case QEvent::ScreenChangeInternal:
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    case QEvent::DevicePixelRatioChange:
#endif
    case QEvent::Show:
        fitToScale();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

TCanvas &TImage::Canvas()
{
    if (!picture_) {
        picture_.emplace(pictureSize_, QImage::Format_RGB32);
        picture_->fill(Qt::white);
        plain_ = picture_->pixel(0, 0);
        ink_ = QRegion();
        shownWhole_ = false;
    }
    return canvas_;
}

void TImage::changed()
{
    if (isVisible()) {
        shownWhole_ = true;
        ++presentations_;
        update();
    }
}

void TImage::changed(const QRegion &pictureRegion)
{
    if (!isVisible())
        return;
    if (!shownWhole_) {
        // Until now the screen showed the face colour, not the picture.
        shownWhole_ = true;
        ++presentations_;
        repaint();
        return;
    }
    if (pictureRegion.isEmpty())
        return;
    QRegion area;
    if (WholeScale(devicePixelRatioF()) == devicePixelRatioF()) {
        // Whole scales map picture pixels to whole logical pixels: same region.
        area = pictureRegion;
    } else {
        for (const QRect &r : pictureRegion)
            area += ToWidget(r);
    }
    if (holding_) {
        waiting_ += area;
        return;
    }
    // Painted now, from the frame's own tick: a posted update would cost the
    // event loop another pass for every frame.
    ++presentations_;
    repaint(area);
}

void TImage::HoldPresenting(bool hold)
{
    holding_ = hold;
    if (!hold)
        Present();
}

void TImage::Present()
{
    if (waiting_.isEmpty())
        return;
    const QRegion area = waiting_;
    waiting_ = QRegion();
    if (!isVisible())
        return;
    ++presentations_;
    repaint(area);
}

void TImage::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    if (!picture_) {
        // No frame yet: the window's plain face colour.
        p.fillRect(rect(), palette().color(QPalette::Button));
        return;
    }
    const qreal dpr = devicePixelRatioF();
    if (dpr != sizedFor_) {
        // The scale changed with no event to say so (Qt before 6.6 on some
        // platforms): take the new size once this paint is over.
        QMetaObject::invokeMethod(this, [this] { fitToScale(); }, Qt::QueuedConnection);
    }
    const int n = WholeScale(dpr);
    const QRect whole(QPoint(0, 0), picture_->size());
    const QRect field(0, 0, whole.width() * n, whole.height() * n);  // device pixels
    const QSize device(static_cast<int>(std::ceil(width() * dpr)),
                       static_cast<int>(std::ceil(height() * dpr)));
    // Past the field, where a fractional scale leaves part of a logical
    // pixel: the window's face colour, so the field keeps its exact size.
    if (device.width() > field.width() || device.height() > field.height()) {
        const QColor face = palette().color(QPalette::Button);
        p.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
        p.fillRect(QRect(field.width(), 0, device.width() - field.width(), device.height()),
                   face);
        p.fillRect(QRect(0, field.height(), field.width(), device.height() - field.height()),
                   face);
    }
    // One picture pixel to n x n device pixels, nearest neighbour: crisp at
    // any scale, and a plain copy at n = 1.
    p.setWorldTransform(QTransform::fromScale(n / dpr, n / dpr));
    for (const QRect &r : event->region()) {
        const QRect source = scaledOutwards(r, dpr / n) & whole;
        if (!source.isEmpty())
            p.drawImage(source.topLeft(), *picture_, source);
    }
}
