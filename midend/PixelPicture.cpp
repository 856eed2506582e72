#include "midend/PixelPicture.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

bool IsEmpty(const TRect &r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

TRect Union(const TRect &a, const TRect &b)
{
    if (IsEmpty(a))
        return b;
    if (IsEmpty(b))
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

TRect Intersect(const TRect &a, const TRect &b)
{
    const TRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                  std::min(a.bottom, b.bottom)};
    return IsEmpty(r) ? TRect{} : r;
}

namespace {

constexpr TColor kNewBitmap = 0xFFFFFF;  // a new bitmap is white

bool Covers(const TRect &r, const TRect &whole)
{
    return r.left <= whole.left && r.top <= whole.top && r.right >= whole.right
           && r.bottom >= whole.bottom;
}

}  // namespace

TPixelPicture::TPixelPicture(int width, int height, TPixelFormat format)
    : width_(width), height_(height), format_(format)
{
}

void TPixelPicture::Prepare()
{
    if (bits_)
        return;
    // One pixel, then twice as many each time, in block copies: as quick in
    // a browser's first, unoptimised run of this code (memory.copy) as in
    // any other, where a loop over 240,000 pixels takes some 20 ms.
    const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    bits_.reset(new std::uint32_t[count]);  // left unset: every pixel is set below
    if (count == 0)
        return;
    bits_[0] = format_(kNewBitmap);
    for (std::size_t done = 1; done < count; done *= 2)
        std::memcpy(&bits_[done], &bits_[0], std::min(done, count - done) * sizeof bits_[0]);
}

TCanvas &TPixelPicture::Canvas()
{
    if (!exists_) {
        Prepare();
        exists_ = true;
        plain_ = format_(kNewBitmap);
        ink_ = {};
        changed_ = Whole();
    }
    return canvas_;
}

TPixels TPixelPicture::Pixels()
{
    return {bits_.get(), width_, height_, width_};
}

TRect TPixelPicture::TakeChanged()
{
    const TRect r = changed_;
    changed_ = {};
    return r;
}

void TPixelPicture::inked(const TRect &box)
{
    const TRect r = Intersect(box, Whole());
    ink_ = Union(ink_, r);
    changed_ = Union(changed_, r);
}

void TPixelPicture::fill(const TRect &box, std::uint32_t pixel)
{
    FillBox(Pixels(), box, pixel);
    changed_ = Union(changed_, Intersect(box, Whole()));
}

void TPixelPicture::copyFrom(const TPixelPicture &source, const TRect &box)
{
    for (int y = box.top; y < box.bottom; ++y) {
        const auto row = static_cast<std::ptrdiff_t>(y) * width_;
        std::copy(&source.bits_[row + box.left], &source.bits_[row + box.right],
                  &bits_[row + box.left]);
    }
    changed_ = Union(changed_, box);
}

void TPixelPicture::copyDiffering(const TPixelPicture &source, const TRect &box)
{
    // Between two steps only the ship moves, and the box drawn in spans the
    // target it left alone as well: the screen is given the pixels that
    // differ, the ship's old place and its new one.
    TRect differ{};
    for (int y = box.top; y < box.bottom; ++y) {
        const std::uint32_t *from = &source.bits_[static_cast<std::ptrdiff_t>(y) * width_];
        std::uint32_t *to = &bits_[static_cast<std::ptrdiff_t>(y) * width_];
        int left = box.left, right = box.right;
        while (left < right && from[left] == to[left])
            ++left;
        while (right > left && from[right - 1] == to[right - 1])
            --right;
        if (left == right)
            continue;
        std::copy(from + left, from + right, to + left);
        differ = Union(differ, {left, y, right, y + 1});
    }
    // A frame that changes nothing is still a frame: one pixel of its drawn
    // box is told to the screen, so that the screen hears of every step.
    if (IsEmpty(differ) && !IsEmpty(box))
        differ = {box.left, box.top, box.left + 1, box.top + 1};
    changed_ = Union(changed_, differ);
}

void TPixelPicture::TPixelCanvas::FillRect(const TRect &r)
{
    TPixelPicture &p = owner_;
    const std::uint32_t pixel = p.format_(brush_);
    if (!Covers(r, p.Whole())) {
        p.fill(r, pixel);
        p.ink_ = Union(p.ink_, Intersect(r, p.Whole()));
        return;
    }
    // Already this colour outside the boxes drawn in: those are the fill.
    p.fill(p.plain_ == pixel ? p.ink_ : p.Whole(), pixel);
    p.plain_ = pixel;
    p.ink_ = {};
}

void TPixelPicture::TPixelCanvas::Ellipse(int left, int top, int right, int bottom)
{
    const TRect box{left, top, right, bottom};
    DrawEllipse(owner_.Pixels(), box, owner_.format_(pen_), owner_.format_(brush_));
    owner_.inked(EllipseBounds(box));
}

void TPixelPicture::TPixelCanvas::Polygon(std::span<const TPoint> points)
{
    DrawPolygon(owner_.Pixels(), points, owner_.format_(pen_), owner_.format_(brush_));
    owner_.inked(PolygonBounds(points));
}

void TPixelPicture::TPixelCanvas::CopyRect(const TRect &dest, TCanvas &sourceCanvas,
                                           const TRect &sourceRect)
{
    // Pictures of one front end copy among themselves.
    const TPixelPicture &from = static_cast<const TPixelCanvas &>(sourceCanvas).owner_;
    TPixelPicture &to = owner_;
    const TRect whole = to.Whole();
    if (dest == whole && sourceRect == whole && from.Whole() == whole) {
        // The frame's copy. Pictures cleared to one colour can differ only
        // where either has drawn since.
        const bool alike = to.plain_ && to.plain_ == from.plain_;
        if (alike)
            to.copyDiffering(from, Union(to.ink_, from.ink_));
        else
            to.copyFrom(from, whole);
        to.plain_ = from.plain_;
        to.ink_ = from.ink_;
        return;
    }
    // Any other copy, pixel for pixel between equal rectangles, clipped to
    // both pictures.
    const int dx = sourceRect.left - dest.left, dy = sourceRect.top - dest.top;
    TRect box = Intersect(dest, whole);
    box = Intersect(box, {from.Whole().left - dx, from.Whole().top - dy, from.Whole().right - dx,
                          from.Whole().bottom - dy});
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            to.bits_[static_cast<std::size_t>(y * to.width_ + x)] =
                from.bits_[static_cast<std::size_t>((y + dy) * from.width_ + x + dx)];
    to.inked(box);
}
