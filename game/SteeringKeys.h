// Space, Left and Right, turned into the two steering fields.
#pragma once

#include <cstdint>

struct TGameState;

// The keys that steer, as Windows' virtual-key codes: the game was first
// written for Windows and compares these 16-bit codes, so every front end
// turns its own key events into them (qt/KeyMap.cpp, the browser's key map)
// and Windows passes its own.
constexpr std::uint16_t vkSpace = 0x20;
constexpr std::uint16_t vkLeft = 0x25;
constexpr std::uint16_t vkRight = 0x27;

void SteerKeyDown(TGameState &state, std::uint16_t key);
void SteerKeyUp(TGameState &state, std::uint16_t key);
