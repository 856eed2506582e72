// Drawing one frame off screen and showing it whole.
#pragma once

#include <cstdint>

struct TGameState;
class TImage;

// Draws the field, the target and the ship with its wrap copies into bg,
// then copies bg whole into fg.
void DrawFrame(const TGameState &state, std::uint16_t shownTargetX, std::uint16_t shownTargetY,
               TImage &bg, TImage &fg);
