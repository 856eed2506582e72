// Space, Left and Right, turned into the two steering fields.
#pragma once

#include <cstdint>

struct TGameState;

// Virtual-key codes of the keys that steer.
constexpr std::uint16_t vkSpace = 0x20;
constexpr std::uint16_t vkLeft = 0x25;
constexpr std::uint16_t vkRight = 0x27;

void SteerKeyDown(TGameState &state, std::uint16_t key);
void SteerKeyUp(TGameState &state, std::uint16_t key);
