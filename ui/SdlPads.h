// Game controllers through SDL's game-controller layer, which knows the
// button layout of common pads from the mapping database built into SDL.
// Nothing here knows the game: SDL's events come out as TPadEvents.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct _SDL_GameController;

// The controls the game listens to, by position on a standard pad.
enum class TPadControl : std::uint8_t {
    South,  // A on Xbox layouts, Cross on PlayStation, B on Nintendo
    Start,
    DpadLeft,
    DpadRight,
    StickX,        // left stick, -32768 (left) .. 32767 (right)
    RightTrigger,  // 0 .. 32767
};

struct TPadEvent {
    enum class TKind : std::uint8_t { Added, Removed, Control };
    TKind kind = TKind::Control;
    std::int32_t pad = 0;  // SDL's instance id: never reused within a run
    TPadControl control = TPadControl::South;
    std::int32_t value = 0;  // buttons 1 down, 0 up; axes as above
};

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
