// Pads that are read rather than heard: XInput and the browser's Gamepad API
// give the whole state of a pad on each look, not events. Comparing two
// looks gives the same events the SDL pads send, so the shared controls
// treat every pad alike.
#pragma once

#include "midend/Controls.h"

#include <cstdint>
#include <vector>

struct TPadSnapshot {
    bool south = false;
    bool start = false;
    bool dpadLeft = false;
    bool dpadRight = false;
    std::int32_t stickX = 0;   // -32768 (left) .. 32767 (right)
    std::int32_t trigger = 0;  // 0 .. 32767
    bool operator==(const TPadSnapshot &) const = default;
};

// Appends, for the controls that changed from `before` to `now`, one event
// each with the new value.
void DiffPad(std::int32_t pad, const TPadSnapshot &before, const TPadSnapshot &now,
             std::vector<TPadEvent> &events);
