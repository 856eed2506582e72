// Game pads through the browser's Gamepad API. The browser says when a pad
// comes and goes; what its controls do is read, a whole pad at a time, on
// the frame's beat while a pad is connected, and every change goes to the
// shared controls as the other front ends' pads do.
#pragma once

#include "midend/Controls.h"
#include "midend/PadSnapshot.h"
#include "web/Components.h"

#include <cstdint>
#include <map>

class TGamepad {
public:
    explicit TGamepad(TControls &controls);
    ~TGamepad();
    TGamepad(const TGamepad &) = delete;
    TGamepad &operator=(const TGamepad &) = delete;

    void Connected(long index);
    void Disconnected(long index);
    // One look at every connected pad.
    void Poll();

private:
    struct TPad {
        std::int32_t id;
        TPadSnapshot last;
    };

    TControls &controls_;
    std::map<long, TPad> pads_;  // by the browser's index, which a new pad may reuse
    std::int32_t nextId_ = 1;
    TTimer poll_;
};
