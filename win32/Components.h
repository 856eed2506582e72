// The handful of window components the game is built from, on USER32 and
// GDI32: top-level menu items, timers and picture controls with their
// canvas. Each does what the game relies on and no more.
#pragma once

#include "midend/Canvas.h"
#include "win32/Pacer.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// The window's menu bar. Its items change at once; the bar is drawn again
// when the window says so (Redraw), once for any number of changes: drawing
// it takes milliseconds on some systems (Wine: 5 to 20), and drawn from
// inside a frame's tick it would hold that frame back.
class TMenuBar {
public:
    explicit TMenuBar(const HWND &window) : handle_(CreateMenu()), window_(window) {}
    operator HMENU() const { return handle_; }
    void Changed() { stale_ = true; }
    // Draws the bar again if an item changed since it was last drawn.
    void Redraw();

private:
    HMENU handle_;
    const HWND &window_;  // the bar belongs to it once it exists
    bool stale_ = false;
};

// A top-level item of the window's menu bar. Setting the caption or state
// it already has changes nothing; a new one shows when the bar is next drawn.
class TMenuItem {
public:
    TMenuItem(TMenuBar &bar, UINT id, const wchar_t *caption);
    const std::wstring &Caption() const { return caption_; }
    void SetCaption(const std::wstring &caption);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    UINT Id() const { return id_; }

private:
    TMenuBar &bar_;
    UINT id_;
    std::wstring caption_;
    bool enabled_ = true;
};

// A periodic timer that ticks through the form's pacer (win32/Pacer.h),
// which owns the semantics: each enabling begins a whole new interval, and
// after disabling its handler hears nothing more, a tick already due or not.
class TTimer final : public TPacer::TClient {
public:
    TTimer(TPacer &pacer, int intervalMs, std::function<void()> onTimer);
    ~TTimer() override;
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }
    int Interval() const { return intervalMs_; }

private:
    void Tick() override { onTimer_(); }

    bool enabled_ = false;
    int intervalMs_;
    std::function<void()> onTimer_;
    TPacer &pacer_;
};

// A picture control: holds no picture until its canvas is first asked for,
// then one 32-bit bitmap of its size, white at first, for good. It is its
// own canvas: GDI's FillRect, Ellipse and Polygon on that bitmap, with a
// one-pixel solid pen and a solid brush. It tells its owner which of its
// pixels changed, so the window repaints those alone.
class TImage final : public TPicture, private TCanvas {
public:
    using TChanged = std::function<void(const TRect &)>;

    TImage(int width, int height);
    ~TImage() override;
    TImage(const TImage &) = delete;
    TImage &operator=(const TImage &) = delete;

    TCanvas &Canvas() override;
    bool HasPicture() const { return dc_ != nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The memory device context the bitmap is selected into.
    HDC Dc() const { return dc_; }
    // Pixels as 0x00RRGGBB, top row first; GDI's drawing is flushed first.
    std::span<const std::uint32_t> Pixels() const;
    void OnChanged(TChanged changed) { changed_ = std::move(changed); }

private:
    // The canvas.
    void SetPenColor(TColor color) override;
    void SetBrushColor(TColor color) override;
    TRect ClipRect() const override;
    void FillRect(const TRect &r) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void Polygon(std::span<const TPoint> points) override;
    void CopyRect(const TRect &dest, TCanvas &source, const TRect &sourceRect) override;

    void changed(const TRect &r) const;

    int width_, height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    std::uint32_t *bits_ = nullptr;
    HPEN pen_ = nullptr;
    HBRUSH brush_ = nullptr;
    TChanged changed_;
};

// The rows of `to` that differ from `from`, each band of neighbouring
// changed rows as one box from its leftmost to its rightmost change.
std::vector<TRect> ChangedBands(std::span<const std::uint32_t> to,
                                std::span<const std::uint32_t> from, int width);
