// The drawing a frame needs, and no more: pictures with a canvas that fills
// boxes, ellipses and polygons with a one-pixel pen and a solid brush, and
// copies pixels between pictures. Each front end implements it on its own
// window system (Qt's images, GDI's bitmaps, a browser's canvas); the frame
// is drawn once, against this.
#pragma once

#include "game/ShipOutline.h"

#include <cstdint>
#include <span>

// 0x00BBGGRR, low byte red: the colour values of the window system the game
// was first written for, kept so the frame names the same colours everywhere.
using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clAqua = 0xFFFF00;

constexpr std::uint8_t RedOf(TColor c) { return c & 0xFF; }
constexpr std::uint8_t GreenOf(TColor c) { return (c >> 8) & 0xFF; }
constexpr std::uint8_t BlueOf(TColor c) { return (c >> 16) & 0xFF; }

struct TRect {
    int left, top, right, bottom;  // right and bottom exclusive
    bool operator==(const TRect &) const = default;
};

class TCanvas {
public:
    virtual ~TCanvas() = default;
    // Outlines and fills keep these colours until they are set again.
    virtual void SetPenColor(TColor color) = 0;
    virtual void SetBrushColor(TColor color) = 0;
    // The whole picture.
    virtual TRect ClipRect() const = 0;
    // The box in the brush colour; the pen plays no part.
    virtual void FillRect(const TRect &r) = 0;
    // The ellipse inscribed in the box, outlined with the pen and filled
    // with the brush, within columns left..right-1 and rows top..bottom-1.
    virtual void Ellipse(int left, int top, int right, int bottom) = 0;
    // Closed from the last point back to the first, outlined through the
    // points and filled; what lies outside the picture is clipped away.
    virtual void Polygon(std::span<const TPoint> points) = 0;
    // Pixel for pixel between equal rectangles. The source is a canvas of
    // the same front end.
    virtual void CopyRect(const TRect &dest, TCanvas &source, const TRect &sourceRect) = 0;
};

// A picture control: it holds no picture until its canvas is first asked
// for, then one bitmap of its size for good.
class TPicture {
public:
    virtual ~TPicture() = default;
    virtual TCanvas &Canvas() = 0;
};
