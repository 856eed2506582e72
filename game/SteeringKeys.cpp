#include "game/SteeringKeys.h"

#include "game/GameState.h"

// No record of held keys: the arrow pressed last decides, and releasing an
// arrow stops the turn only if it is the one turning.
void SteerKeyDown(TGameState &state, std::uint16_t key)
{
    switch (key) {
    case vkSpace: state.thrustOff = false; break;
    case vkLeft: state.turn = tuLeft; break;
    case vkRight: state.turn = tuRight; break;
    default: break;
    }
}

void SteerKeyUp(TGameState &state, std::uint16_t key)
{
    switch (key) {
    case vkSpace: state.thrustOff = true; break;
    case vkLeft:
        if (state.turn == tuLeft)
            state.turn = tuNone;
        break;
    case vkRight:
        if (state.turn == tuRight)
            state.turn = tuNone;
        break;
    default: break;
    }
}
