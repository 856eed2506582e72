// Game controllers through SDL's game-controller layer, which knows the
// button layout of common pads from the mapping database built into SDL.
// Nothing here knows the game: SDL's events come out as TPadEvents.
#pragma once

#include "midend/Controls.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct _SDL_GameController;

class TSdlPads {
public:
    TSdlPads() = default;
    TSdlPads(const TSdlPads &) = delete;
    TSdlPads &operator=(const TSdlPads &) = delete;
    ~TSdlPads();

    // Starts SDL's game-controller layer and nothing else: no video, no
    // window, no signal handlers of its own. False, with SDL's reason, if it
    // cannot start; then nothing else here does anything.
    bool Open(std::string &error);
    bool IsOpen() const { return open_; }

    // Lets SDL look at its devices and appends what happened since the last
    // call: pads with a mapping that came or went, and their controls. Pads
    // SDL has no mapping for never show up.
    void Poll(std::vector<TPadEvent> &events);

    int OpenPads() const { return static_cast<int>(pads_.size()); }

private:
    bool open_ = false;
    std::map<std::int32_t, _SDL_GameController *> pads_;
};
