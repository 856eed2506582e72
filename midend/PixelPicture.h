// A picture on plain 32-bit pixels, for the front ends that put pixels on
// the screen themselves (a browser's canvas): the shapes come from the shared
// raster, and the picture keeps the box of pixels it changed, so the screen
// is given only those.
//
// Every frame clears the whole field, then draws a disk and a ship or two.
// Outside the boxes drawn in since the last clear, the picture is still the
// colour it was cleared to; so a clear to that same colour needs to write
// those boxes only, and a copy between two pictures cleared alike needs to
// look only inside the boxes either has drawn in, and changes only the
// pixels there that differ.
#pragma once

#include "midend/Canvas.h"
#include "midend/Raster.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// How a front end's pixels hold a colour.
using TPixelFormat = std::uint32_t (*)(TColor color);

// Red, green, blue and an opaque alpha, one byte each in that order in
// memory: a browser's ImageData.
constexpr std::uint32_t RgbaPixel(TColor color)
{
    return 0xFF000000u | (color & 0xFFFFFFu);
}

// Boxes, right and bottom exclusive; an empty box has no pixels.
bool IsEmpty(const TRect &r);
TRect Union(const TRect &a, const TRect &b);
TRect Intersect(const TRect &a, const TRect &b);

class TPixelPicture final : public TPicture {
public:
    TPixelPicture(int width, int height, TPixelFormat format);

    TCanvas &Canvas() override;
    bool HasPicture() const { return exists_; }
    // Takes and writes the picture's memory ahead of its first use, while
    // the program has time to spare, so that the first frame does not wait
    // on it. It is not yet a picture: that is still made by Canvas.
    void Prepare();
    // Valid once the picture exists.
    TPixels Pixels();
    TRect Whole() const { return {0, 0, width_, height_}; }

    // The box of every pixel written since the last call (the whole picture
    // the first time), and an empty box from then on until something is
    // drawn again. Pixels rewritten with the colour they had may be in it.
    TRect TakeChanged();

private:
    class TPixelCanvas final : public TCanvas {
    public:
        explicit TPixelCanvas(TPixelPicture &owner) : owner_(owner) {}
        void SetPenColor(TColor color) override { pen_ = color; }
        void SetBrushColor(TColor color) override { brush_ = color; }
        TRect ClipRect() const override { return owner_.Whole(); }
        void FillRect(const TRect &r) override;
        void Ellipse(int left, int top, int right, int bottom) override;
        void Polygon(std::span<const TPoint> points) override;
        void CopyRect(const TRect &dest, TCanvas &source, const TRect &sourceRect) override;

    private:
        TPixelPicture &owner_;
        TColor pen_ = clBlack;
        TColor brush_ = 0xFFFFFF;
    };

    void inked(const TRect &box);
    void fill(const TRect &box, std::uint32_t pixel);
    void copyFrom(const TPixelPicture &source, const TRect &box);
    void copyDiffering(const TPixelPicture &source, const TRect &box);

    int width_;
    int height_;
    TPixelFormat format_;
    std::unique_ptr<std::uint32_t[]> bits_;  // white once the picture exists
    bool exists_ = false;
    std::optional<std::uint32_t> plain_;  // the colour outside ink_, when known
    TRect ink_{};                         // drawn in since the last whole clear
    TRect changed_{};                     // written since TakeChanged
    TPixelCanvas canvas_{*this};
};
