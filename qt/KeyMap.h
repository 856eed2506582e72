// Qt key events to the virtual-key codes the steering understands.
#pragma once

#include <cstdint>

class QKeyEvent;

// The key alone: keypad, Shift, Ctrl and Alt make no difference.
// Keys the game has no code for give 0.
std::uint16_t ToVirtualKey(const QKeyEvent &event);
std::uint16_t ToVirtualKey(int qtKey);
