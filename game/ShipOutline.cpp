#include "game/ShipOutline.h"

namespace {

std::int32_t outlineOffset(const TSinTable &sinTable, int k)
{
    // Times four is exact in binary, so this is the truncation of 16 sin.
    return static_cast<std::int32_t>(4.0f * sinTable[k]);
}

}  // namespace

TTriangle ShipVertices(const TSinTable &sinTable, std::int32_t cx, std::int32_t cy,
                       std::int32_t heading)
{
    // Indexes reach heading + 20 and are not reduced modulo 24.
    const int h = heading;
    return {{
        {cx + outlineOffset(sinTable, h + 6), cy - outlineOffset(sinTable, h)},        // nose
        {cx + outlineOffset(sinTable, h + 16), cy - outlineOffset(sinTable, h + 10)},  // 150 degrees on
        {cx + outlineOffset(sinTable, h + 20), cy - outlineOffset(sinTable, h + 14)},  // 210 degrees on
    }};
}
