// One 30 ms frame of play: target, turn, thrust, move, wrap, pickup.
#pragma once

#include <cstdint>

struct TGameState;
class TRandomSource;
class TDisplayEffects;

// Where this frame draws the target: taken before a pickup can clear it.
struct TFrameResult {
    std::uint16_t shownTargetX;
    std::uint16_t shownTargetY;
    bool operator==(const TFrameResult &) const = default;
};

TFrameResult StepFrame(TGameState &state, TRandomSource &random, TDisplayEffects &display);
