#include "midend/PadHysteresis.h"

std::int32_t StickDirection(std::int32_t direction, std::int32_t value)
{
    if (direction != 0 && value * direction < kPadReleaseBelow)
        direction = 0;  // back towards the centre, or flicked over
    if (direction == 0 && (value >= kPadPressAt || value <= -kPadPressAt))
        direction = value > 0 ? 1 : -1;
    return direction;
}

bool TriggerHeld(bool held, std::int32_t value)
{
    return held ? value >= kPadReleaseBelow : value >= kPadPressAt;
}
