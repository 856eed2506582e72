// Thin stand-ins, in the browser, for the handful of window components the
// game is built from: menu items on the page's bar, timers, and picture
// controls whose canvas is plain pixels put onto a <canvas>.
#pragma once

#include "midend/Canvas.h"
#include "midend/PixelPicture.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An item of the bar, named by its element's id. Setting the caption or
// state it already has changes nothing on the page.
class TMenuItem {
public:
    explicit TMenuItem(const char *id) : id_(id) {}
    const char *Id() const { return id_; }
    void SetCaption(std::string_view caption);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

private:
    const char *id_;
    std::optional<std::string> caption_;  // what the page shows, once written here
    bool enabled_ = true;
};

// A periodic timer on the browser's own intervals. Enabling starts a fresh
// period, so the first tick comes one whole interval later; once disabled,
// no further tick reaches OnTimer (the interval is cleared, and a tick the
// browser had queued finds the timer off).
//
// In a hidden tab the browser slows every timer (Chromium to one wake-up a
// second, and after minutes in the background to one a minute): a running
// game then takes a frame and a countdown step at most once a second, and
// ticks missed are not made up. The game goes slower, never jumps: each
// tick is one step, as on a busy desktop. Held keys were let go when the
// tab was hidden; the box, if the time ran out meanwhile, waits for the
// player's return.
//
// Ticks of two timers that fall due at the same instant run in the order
// the timers were started, as the game starts them: frames before seconds.
// The browser would run the one it scheduled first, which at 30 s is the
// clock's, and a game would end one frame short of its 1000.
class TTimer {
public:
    TTimer(int intervalMs, std::function<void()> onTimer)
        : interval_(intervalMs), onTimer_(std::move(onTimer))
    {
    }
    ~TTimer();
    TTimer(const TTimer &) = delete;
    TTimer &operator=(const TTimer &) = delete;

    bool Enabled() const { return id_ != 0; }
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }

private:
    static void tick(void *timer);
    double nextDue() const { return started_ + static_cast<double>(ticks_ + 1) * interval_; }
    void run();

    int interval_;
    std::function<void()> onTimer_;
    long id_ = 0;
    double started_ = 0;  // ms, when it was last enabled
    long ticks_ = 0;      // since then
};

// A picture control: no picture until its canvas is first asked for, then
// one bitmap of its size, white at first, for good. The visible one shows
// each change on the page's <canvas> as it is drawn, only the box of pixels
// it changed, each picture pixel an N x N block of canvas pixels (N the
// whole scale the page's layout asks for: the screen's pixels themselves),
// or, where no whole scale fills the field, drawn on the field's own screen
// pixels by the share of each picture pixel under each (ScaleByArea). Until
// it holds a picture the canvas is transparent, and the face colour behind
// it shows.
class TImage final : public TPicture {
public:
    TImage(int width, int height, bool visible);
    TCanvas &Canvas() override;
    bool HasPicture() const { return picture_.HasPicture(); }
    TPixelPicture &Picture() { return picture_; }
    // Readies the picture's memory, showing nothing (see TPixelPicture).
    void Prepare() { picture_.Prepare(); }

    // The viewport or the screen's scale may have changed: size the canvas
    // for them.
    void FitToScale();
    // The canvas is sized and blank: show the whole picture again.
    void Repaint();

private:
    // Draws through the picture's own canvas, then shows what changed.
    class TShownCanvas final : public TCanvas {
    public:
        explicit TShownCanvas(TImage &owner) : owner_(owner) {}
        void SetPenColor(TColor color) override { inner().SetPenColor(color); }
        void SetBrushColor(TColor color) override { inner().SetBrushColor(color); }
        TRect ClipRect() const override { return owner_.picture_.Whole(); }
        void FillRect(const TRect &r) override;
        void Ellipse(int left, int top, int right, int bottom) override;
        void Polygon(std::span<const TPoint> points) override;
        void CopyRect(const TRect &dest, TCanvas &source, const TRect &sourceRect) override;

    private:
        TCanvas &inner() { return owner_.picture_.Canvas(); }
        TImage &owner_;
    };

    void show(TRect box);

    TPixelPicture picture_;
    bool visible_;
    // Screen pixels a side per picture pixel; 0 for the canvas's own pixels,
    // whatever their count; -1 before sizing.
    int scale_ = -1;
    bool canvasReady_ = false;           // the canvas has its size for scale_
    std::vector<std::uint32_t> scaled_;  // the picture at scale_, when that is not 1
    int scaledWidth_ = 0;                // scaled_'s pixels across and down
    int scaledHeight_ = 0;
    TShownCanvas canvas_{*this};
};
