// Drawing one frame off screen and showing it whole.
#pragma once

#include "game/FrameStep.h"

struct TGameState;
class TPicture;

// Draws the field, the target where the frame shows it, and the ship with
// its wrap copies into bg, then copies bg whole into fg.
void DrawFrame(const TGameState &state, TFrameResult shown, TPicture &bg, TPicture &fg);
