// The browser's key names to the virtual-key codes the steering understands.
#pragma once

#include <cstdint>
#include <string_view>

// The key as its `key` names it (what the layout makes of it), else as its
// `code` names it (where it sits). Keys the game has no code for give 0.
std::uint16_t ToVirtualKey(std::string_view key, std::string_view code);
