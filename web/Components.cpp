#include "web/Components.h"

#include "midend/WholeScale.h"
#include "web/Page.h"

#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>

#include <algorithm>
#include <cmath>

namespace {

// The enabled timers, in the order they were enabled.
std::vector<TTimer *> &running()
{
    static std::vector<TTimer *> timers;
    return timers;
}

// Dues closer than this are one instant: two timers started in one handler
// are microseconds apart.
constexpr double kSameInstantMs = 1.0;

}  // namespace

void TMenuItem::SetCaption(std::string_view caption)
{
    if (caption_ == caption)
        return;
    caption_ = std::string(caption);
    Page::SetText(id_, caption);
}

void TMenuItem::SetEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    Page::SetDisabled(id_, !enabled);
}

TTimer::~TTimer()
{
    SetEnabled(false);
}

void TTimer::SetEnabled(bool enabled)
{
    if (Enabled() == enabled)
        return;
    auto &timers = running();
    if (enabled) {
        started_ = emscripten_get_now();
        ticks_ = 0;
        id_ = emscripten_set_interval(&TTimer::tick, interval_, this);
        timers.push_back(this);
    } else {
        emscripten_clear_interval(id_);
        id_ = 0;
        timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
    }
}

void TTimer::run()
{
    ++ticks_;
    onTimer_();
}

void TTimer::tick(void *timer)
{
    auto *self = static_cast<TTimer *>(timer);
    if (!self->Enabled())
        return;
    // Its tick already ran, first of a tie, from the other timer's.
    if (self->nextDue() > emscripten_get_now() + self->interval_ / 2.0)
        return;
    const double due = self->nextDue();
    const std::vector<TTimer *> earlier(
        running().begin(), std::find(running().begin(), running().end(), self));
    for (TTimer *other : earlier)
        if (other->Enabled() && std::abs(other->nextDue() - due) < kSameInstantMs)
            other->run();
    if (self->Enabled())
        self->run();
}

TImage::TImage(int width, int height, bool visible)
    : picture_(width, height, RgbaPixel), visible_(visible)
{
}

TCanvas &TImage::Canvas()
{
    picture_.Canvas();
    return canvas_;
}

void TImage::FitToScale()
{
    if (!visible_)
        return;
    const TRect whole = picture_.Whole();
    const int n = Page::FitWindow();
    if (n != scale_) {
        scale_ = n;
        canvasReady_ = false;
        scaledWidth_ = n > 1 ? whole.right * n : 0;
        scaledHeight_ = n > 1 ? whole.bottom * n : 0;
        scaled_.assign(static_cast<std::size_t>(scaledWidth_) * static_cast<std::size_t>(scaledHeight_), 0);
    }
    // Also at the same scale: the screen's ratio may have moved within it,
    // and the canvas's CSS size with it.
    if (Page::SizeCanvas(whole.right, whole.bottom, n))
        Repaint();
}

void TImage::Repaint()
{
    canvasReady_ = true;
    if (scale_ == 0) {
        // As many pixels as the page gave the canvas, which may have moved
        // with the screen's ratio at the same layout.
        Page::CanvasSize(scaledWidth_, scaledHeight_);
        scaled_.assign(static_cast<std::size_t>(scaledWidth_) * static_cast<std::size_t>(scaledHeight_), 0);
    }
    if (HasPicture())
        show(picture_.Whole());
}

void TImage::show(TRect box)
{
    if (!visible_ || !canvasReady_ || IsEmpty(box))
        return;
    const TPixels pixels = picture_.Pixels();
    if (scale_ == 1) {
        Page::PutPixels(pixels.bits, pixels.width, pixels.height, box.left, box.top, box.right,
                        box.bottom);
        return;
    }
    const TPixels to{scaled_.data(), scaledWidth_, scaledHeight_, scaledWidth_};
    TRect shown;
    if (scale_ == 0) {
        ScaleByArea(pixels, box, to);
        shown = CoveredBox(box, pixels.width, pixels.height, to.width, to.height);
    } else {
        ScaleBlocks(pixels, box, scale_, to);
        shown = ScaledBox(box, scale_);
    }
    Page::PutPixels(to.bits, to.width, to.height, shown.left, shown.top, shown.right, shown.bottom);
}

void TImage::TShownCanvas::FillRect(const TRect &r)
{
    inner().FillRect(r);
    owner_.show(owner_.picture_.TakeChanged());
}

void TImage::TShownCanvas::Ellipse(int left, int top, int right, int bottom)
{
    inner().Ellipse(left, top, right, bottom);
    owner_.show(owner_.picture_.TakeChanged());
}

void TImage::TShownCanvas::Polygon(std::span<const TPoint> points)
{
    inner().Polygon(points);
    owner_.show(owner_.picture_.TakeChanged());
}

void TImage::TShownCanvas::CopyRect(const TRect &dest, TCanvas &source, const TRect &sourceRect)
{
    // Pictures of this front end copy among themselves, picture to picture.
    TImage &from = static_cast<TShownCanvas &>(source).owner_;
    inner().CopyRect(dest, from.picture_.Canvas(), sourceRect);
    owner_.show(owner_.picture_.TakeChanged());
}
