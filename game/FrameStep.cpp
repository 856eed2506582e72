#include "game/FrameStep.h"

#include "game/DisplayEffects.h"
#include "game/GameState.h"
#include "game/Playfield.h"
#include "game/RandomSource.h"

#include <cstdlib>
#include <string>

namespace {

void placeTargetIfNone(TGameState &s, TRandomSource &random)
{
    // The sum is 0 only when there is no target: a placed one is never at 0.
    if (s.targetX + s.targetY != 0)
        return;
    s.targetX = kTargetMin + random.Next(kTargetSpanX);  // x is drawn first
    s.targetY = kTargetMin + random.Next(kTargetSpanY);
}

void turn(TGameState &s)
{
    if (s.turn == tuLeft)
        s.heading = s.heading >= kHeadings - 1 ? 0 : s.heading + 1;
    if (s.turn == tuRight)
        s.heading = s.heading <= 0 ? kHeadings - 1 : s.heading - 1;
}

float clampSpeed(float v)
{
    // Strict tests: exactly +-64 passes unchanged.
    if (v > kMaxSpeed)
        v = kMaxSpeed;
    if (v < -kMaxSpeed)
        v = -kMaxSpeed;
    return v;
}

void thrust(TGameState &s)
{
    if (s.thrustOff)
        return;
    // Single-precision sums, both added before either is clamped. Six steps
    // of 15 degrees on, the sine table gives the cosine: sinTable[h + 6] is
    // 4 cos(15 h degrees), the push along x.
    s.velX = s.velX + s.sinTable[s.heading + 6];
    s.velY = s.velY + s.sinTable[s.heading];
    s.velX = clampSpeed(s.velX);
    s.velY = clampSpeed(s.velY);
}

void move(TGameState &s)
{
    // Conversion to int truncates toward zero; velY is positive upwards.
    s.shipX += static_cast<std::int32_t>(s.velX);
    s.shipY -= static_cast<std::int32_t>(s.velY);
}

void wrap(TGameState &s)
{
    // A move is at most 64 pixels, so one correction per axis is enough.
    if (s.shipX > kShipMaxX)
        s.shipX -= kFieldWidth;
    if (s.shipX < kShipMinX)
        s.shipX += kFieldWidth;
    if (s.shipY > kShipMaxY)
        s.shipY -= kFieldHeight;
    if (s.shipY < kShipMinY)
        s.shipY += kFieldHeight;
}

void pickUpTarget(TGameState &s, TDisplayEffects &display)
{
    // Plain differences: a target across the wrap seam is out of reach.
    if (std::abs(s.shipX - s.targetX) >= kPickupReach
        || std::abs(s.shipY - s.targetY) >= kPickupReach)
        return;
    s.targetX = 0;
    s.targetY = 0;
    ++s.score;
    display.SetCaption(TStatusItem::N01, std::to_string(s.score));
}

}  // namespace

TFrameResult StepFrame(TGameState &state, TRandomSource &random, TDisplayEffects &display)
{
    placeTargetIfNone(state, random);
    const TFrameResult shown{static_cast<std::uint16_t>(state.targetX),
                             static_cast<std::uint16_t>(state.targetY)};
    turn(state);
    thrust(state);
    move(state);
    wrap(state);
    pickUpTarget(state, display);
    return shown;
}
