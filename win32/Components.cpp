#include "win32/Components.h"

#include <algorithm>
#include <cstring>
#include <vector>

void TMenuBar::Redraw()
{
    if (!stale_ || !window_)
        return;
    stale_ = false;
    DrawMenuBar(window_);
}

TMenuItem::TMenuItem(TMenuBar &bar, UINT id, const wchar_t *caption)
    : bar_(bar), id_(id), caption_(caption)
{
    AppendMenuW(bar_, MF_STRING, id_, caption_.c_str());
}

void TMenuItem::SetCaption(const std::wstring &caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_STRING;
    item.dwTypeData = caption_.data();
    SetMenuItemInfoW(bar_, id_, FALSE, &item);
    bar_.Changed();
}

void TMenuItem::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    EnableMenuItem(bar_, id_, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    bar_.Changed();
}

TTimer::TTimer(TPacer &pacer, int intervalMs, std::function<void()> onTimer)
    : intervalMs_(intervalMs), onTimer_(std::move(onTimer)), pacer_(pacer)
{
}

TTimer::~TTimer()
{
    pacer_.Stop(*this);
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (enabled)
        pacer_.Start(*this, intervalMs_);
    else
        pacer_.Stop(*this);
}

void TImage::SetPenColor(TColor color)
{
    // TColor is GDI's COLORREF: 0x00BBGGRR.
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    SelectObject(dc_, pen);
    if (pen_)
        DeleteObject(pen_);
    pen_ = pen;
}

void TImage::SetBrushColor(TColor color)
{
    HBRUSH brush = CreateSolidBrush(color);
    SelectObject(dc_, brush);
    if (brush_)
        DeleteObject(brush_);
    brush_ = brush;
}

TRect TImage::ClipRect() const
{
    RECT box;
    GetClipBox(dc_, &box);
    return {box.left, box.top, box.right, box.bottom};
}

void TImage::FillRect(const TRect &r)
{
    const RECT box{r.left, r.top, r.right, r.bottom};
    ::FillRect(dc_, &box, brush_ ? brush_ : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    changed(r);
}

void TImage::Ellipse(int left, int top, int right, int bottom)
{
    ::Ellipse(dc_, left, top, right, bottom);
    changed({left, top, right, bottom});
}

void TImage::Polygon(std::span<const TPoint> points)
{
    std::vector<POINT> corners;
    TRect bounds{0, 0, 0, 0};
    for (const TPoint &p : points) {
        corners.push_back({p.x, p.y});
        bounds = corners.size() == 1 ? TRect{p.x, p.y, p.x + 1, p.y + 1}
                                     : TRect{std::min(bounds.left, p.x), std::min(bounds.top, p.y),
                                             std::max(bounds.right, p.x + 1),
                                             std::max(bounds.bottom, p.y + 1)};
    }
    SetPolyFillMode(dc_, ALTERNATE);
    ::Polygon(dc_, corners.data(), static_cast<int>(corners.size()));
    changed(bounds);
}

void TImage::CopyRect(const TRect &dest, TCanvas &sourceCanvas, const TRect &sourceRect)
{
    // Pictures of one front end copy among themselves.
    const TImage &from = static_cast<const TImage &>(sourceCanvas);
    const int w = dest.right - dest.left, h = dest.bottom - dest.top;
    const int sw = sourceRect.right - sourceRect.left, sh = sourceRect.bottom - sourceRect.top;
    const TRect whole{0, 0, width_, height_};
    // The frame's copy, one whole picture onto the other: only the rows
    // that differ are worth showing again.
    std::vector<TRect> changes{dest};
    if (dest == whole && sourceRect == whole && from.width_ == width_
        && from.height_ == height_)
        changes = ChangedBands(Pixels(), from.Pixels(), width_);
    if (w == sw && h == sh)
        BitBlt(dc_, dest.left, dest.top, w, h, from.dc_, sourceRect.left, sourceRect.top,
               SRCCOPY);
    else
        StretchBlt(dc_, dest.left, dest.top, w, h, from.dc_, sourceRect.left,
                   sourceRect.top, sw, sh, SRCCOPY);
    for (const TRect &r : changes)
        changed(r);
}

TImage::TImage(int width, int height) : width_(width), height_(height) {}

TImage::~TImage()
{
    if (!dc_)
        return;
    // The canvas's pen and brush go with it; the stock ones take their place.
    SelectObject(dc_, GetStockObject(BLACK_PEN));
    SelectObject(dc_, GetStockObject(WHITE_BRUSH));
    if (pen_)
        DeleteObject(pen_);
    if (brush_)
        DeleteObject(brush_);
    SelectObject(dc_, oldBitmap_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
}

TCanvas &TImage::Canvas()
{
    if (!dc_) {
        // A top-down 32-bit DIB: GDI draws in it and its pixels can be
        // compared in place.
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width_;
        info.bmiHeader.biHeight = -height_;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void *bits = nullptr;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        bits_ = static_cast<std::uint32_t *>(bits);
        oldBitmap_ = SelectObject(dc_, bitmap_);
        std::memset(bits_, 0xFF, static_cast<std::size_t>(width_) * height_ * 4);  // white
        changed({0, 0, width_, height_});
    }
    return *this;
}

std::span<const std::uint32_t> TImage::Pixels() const
{
    if (!bits_)
        return {};
    GdiFlush();
    return {bits_, static_cast<std::size_t>(width_) * height_};
}

void TImage::changed(const TRect &r) const
{
    const TRect clipped{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, width_),
                        std::min(r.bottom, height_)};
    if (changed_ && clipped.left < clipped.right && clipped.top < clipped.bottom)
        changed_(clipped);
}

std::vector<TRect> ChangedBands(std::span<const std::uint32_t> to,
                                std::span<const std::uint32_t> from, int width)
{
    std::vector<TRect> bands;
    if (width <= 0 || to.size() != from.size())
        return bands;
    const int height = static_cast<int>(to.size() / static_cast<std::size_t>(width));
    bool open = false;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t *a = to.data() + static_cast<std::size_t>(y) * width;
        const std::uint32_t *b = from.data() + static_cast<std::size_t>(y) * width;
        int left = 0, right = width;
        while (left < width && a[left] == b[left])
            ++left;
        if (left == width) {
            open = false;
            continue;
        }
        while (a[right - 1] == b[right - 1])
            --right;
        if (open) {
            TRect &band = bands.back();
            band = {std::min(band.left, left), band.top, std::max(band.right, right), y + 1};
        } else {
            bands.push_back({left, y, right, y + 1});
            open = true;
        }
    }
    return bands;
}
