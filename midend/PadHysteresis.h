// When a pad's stick or trigger counts as held. Both are read as
// -32768..32767 (a trigger 0..32767). Held from a third of the full travel,
// let go below a quarter, so a resting thumb near the edge does not flicker.
// No Qt here: the thresholds are tested on their own.
#pragma once

#include <cstdint>

constexpr std::int32_t kPadPressAt = 32767 / 3;
constexpr std::int32_t kPadReleaseBelow = 32767 / 4;

// The stick's direction, -1 left, 0 centre, 1 right, after it read `value`
// while pointing `direction`. Flicked straight over to the other side, it
// turns in one read.
std::int32_t StickDirection(std::int32_t direction, std::int32_t value);

// Whether the trigger is held after it read `value`, having been `held`.
bool TriggerHeld(bool held, std::int32_t value);
