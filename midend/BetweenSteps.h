// The picture between two steps of the rules. The rules step every 30 ms
// and a screen refreshes more often (every 16.7 ms at 60 Hz); a picture a
// step would hold the ship still for one refresh and then jump it a whole
// step. Between steps the ship is drawn part of the way to where the next
// step will take it; the rules themselves are left exactly as they are.
#pragma once

#include "game/FrameStep.h"
#include "game/GameState.h"

#include <array>
#include <chrono>
#include <optional>

class TPicture;

// What to draw `fraction` of the way from the last step to the next
// (0 <= fraction < 1; outside, the nearer end). The ship is moved by that
// fraction of the move the next step would make with the keys held now
// (its turn, thrust, clamp and truncation), along the short way across an
// edge and wrapped as the rules wrap it, to whole pixels. Everything else,
// the heading included, is as the last step left it. At 0 it is the state.
TGameState StateBetweenSteps(const TGameState &state, double fraction);

// The field as DrawFrame draws it, from StateBetweenSteps; `shown` is the
// last step's target, as that step drew it.
void DrawBetweenSteps(const TGameState &state, TFrameResult shown, double fraction, TPicture &bg,
                      TPicture &fg);

// How far the display's clock is into the current step, from the times the
// steps ran. A step's timer runs a little late now and then and the next one
// still comes on time, so the phase is the earliest of the recent steps'
// times, each carried on by whole periods to the current step. Some timers
// instead fall behind for good: the recent steps are the last kRecentSteps,
// so a timer that falls behind now and then takes the phase with it within
// that many steps; and one that counts each period from its last tick (a
// browser's interval, late by a little at every tick) has the phase at its
// last step's own time, and a step as long as its last steps' mean, once
// that many steps each came a whole period or more after the one before.
// A step more than half a period off sets the phase afresh (the first
// step, one after a pause).
class TStepPhase {
public:
    using TClock = std::chrono::steady_clock;

    void Stepped(TClock::time_point at);
    // No step is under way (no game runs): the next step sets the phase anew.
    void Stopped() { last_.reset(); }
    // 0 before the first step; never 1 or more, however late the next
    // step is, so a picture never runs ahead of the step it leads to.
    double Fraction(TClock::time_point now) const;
    // When the next step is due, as far on from the phase's step as a step
    // is taken to last; none before the first step.
    std::optional<TClock::time_point> NextStepDue() const;

    static constexpr int kRecentSteps = 8;

private:
    std::optional<TClock::time_point> last_;
    // The recent steps' times carried on to the current step; the first
    // count_ hold one.
    std::array<TClock::time_point, kRecentSteps> recent_{};
    int count_ = 0;
    int next_ = 0;  // where the next step's time goes
    TClock::time_point stepped_{};  // the last step's own time
    int behind_ = 0;                // steps in a row a period or more after the one before
    TClock::duration step_{};       // how long the current step is taken to last
};
