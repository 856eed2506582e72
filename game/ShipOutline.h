// The ship's triangle around a centre, for every heading.
#pragma once

#include "game/GameState.h"

#include <array>
#include <cstdint>

struct TPoint {
    std::int32_t x;
    std::int32_t y;
    bool operator==(const TPoint &) const = default;
};
using TTriangle = std::array<TPoint, 3>;

// The nose and two rear corners around (cx, cy), 16 pixels out, each
// coordinate truncated by itself.
TTriangle ShipVertices(const TSinTable &sinTable, std::int32_t cx, std::int32_t cy,
                       std::int32_t heading);
