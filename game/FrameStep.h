// One 30 ms frame of play: target, turn, thrust, move, wrap, pickup.
#pragma once

#include <array>
#include <cstdint>

struct TGameState;
class TRandomSource;
class TDisplayEffects;

// Playfield geometry.
constexpr std::int32_t kFieldWidth = 600;
constexpr std::int32_t kFieldHeight = 400;
constexpr std::int32_t kShipMinX = 16, kShipMaxX = 616;
constexpr std::int32_t kShipMinY = 16, kShipMaxY = 416;
constexpr std::int32_t kTargetMin = 36;
constexpr std::int32_t kTargetSpanX = 552;  // targets at 36..587
constexpr std::int32_t kTargetSpanY = 352;  // targets at 36..387
constexpr std::int32_t kPickupReach = 20;   // closer than this in both axes
constexpr float kMaxSpeed = 64.0f;

// Where this frame draws the target: taken before a pickup can clear it.
struct TFrameResult {
    std::uint16_t shownTargetX;
    std::uint16_t shownTargetY;
    bool operator==(const TFrameResult &) const = default;
};

TFrameResult StepFrame(TGameState &state, TRandomSource &random, TDisplayEffects &display);

struct TPoint {
    std::int32_t x;
    std::int32_t y;
    bool operator==(const TPoint &) const = default;
};
using TTriangle = std::array<TPoint, 3>;

// The ship's nose and two rear corners around (cx, cy), 16 pixels out,
// each coordinate truncated by itself.
TTriangle ShipVertices(const TGameState &state, std::int32_t cx, std::int32_t cy,
                       std::int32_t heading);
