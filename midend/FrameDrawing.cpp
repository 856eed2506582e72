#include "midend/FrameDrawing.h"

#include "game/GameState.h"
#include "game/Playfield.h"
#include "game/ShipOutline.h"
#include "midend/Canvas.h"

namespace {

constexpr std::int32_t kTargetRadius = 8;
// A ship reaches 16 pixels from its centre: past these it shows at the
// opposite edge as well.
constexpr std::int32_t kCopyBeyondX = 584;
constexpr std::int32_t kCopyBeyondY = 384;

void drawShip(TCanvas &canvas, const TGameState &state, std::int32_t cx, std::int32_t cy)
{
    const TTriangle t = ShipVertices(state.sinTable, cx, cy, state.heading);
    canvas.Polygon(t);
}

}  // namespace

void DrawFrame(const TGameState &state, TFrameResult shown, TPicture &bg, TPicture &fg)
{
    TCanvas &back = bg.Canvas();
    back.SetPenColor(clBlack);
    back.SetBrushColor(clBlack);
    back.FillRect(back.ClipRect());

    back.SetPenColor(clRed);
    back.SetBrushColor(clRed);
    // Widened without sign: the box is worked out in 32-bit integers.
    const std::int32_t tx = shown.shownTargetX, ty = shown.shownTargetY;
    back.Ellipse(tx - kTargetRadius, ty - kTargetRadius, tx + kTargetRadius, ty + kTargetRadius);

    // The ship over the target. Copies only towards the left and the top:
    // the centre never goes below 16, so nothing sticks out there.
    back.SetPenColor(clAqua);
    back.SetBrushColor(clAqua);
    drawShip(back, state, state.shipX, state.shipY);
    if (state.shipX > kCopyBeyondX)
        drawShip(back, state, state.shipX - kFieldWidth, state.shipY);
    if (state.shipY > kCopyBeyondY)
        drawShip(back, state, state.shipX, state.shipY - kFieldHeight);

    TCanvas &front = fg.Canvas();
    const TRect source = front.ClipRect();
    const TRect dest = front.ClipRect();
    front.CopyRect(dest, back, source);
}
