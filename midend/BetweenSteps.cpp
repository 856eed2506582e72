#include "midend/BetweenSteps.h"

#include "game/DisplayEffects.h"
#include "game/GameClock.h"
#include "game/Playfield.h"
#include "game/RandomSource.h"
#include "midend/FrameDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr TStepPhase::TClock::duration kStep = std::chrono::milliseconds(kFrameIntervalMs);

// The copy a prediction steps must leave the game's own random numbers and
// its status bar alone.
class TNoRandom final : public TRandomSource {
public:
    void Seed(std::uint64_t) override {}
    [[noreturn]] std::int32_t Next(std::int32_t) override
    {
        // stepped() places a target first, so the rules never draw one here.
        std::abort();
    }
};

class TNoDisplay final : public TDisplayEffects {
public:
    void SetCaption(TStatusItem, std::string_view) override {}
    void SetEnabled(TSwitch, bool) override {}
    void ShowMessage(std::u16string_view) override {}
};

// A copy of the state after one step of the real rules. A step with no
// target places one first, with the game's random numbers; the ship's move
// does not depend on where, so the copy is given one and nothing is drawn.
TGameState stepped(TGameState s)
{
    if (s.targetX + s.targetY == 0) {
        s.targetX = kTargetMin;
        s.targetY = kTargetMin;
    }
    TNoRandom random;
    TNoDisplay display;
    StepFrame(s, random, display);
    return s;
}

// A move is at most 64 pixels an axis: a longer difference crossed an edge.
std::int32_t shortWay(std::int32_t d, std::int32_t period)
{
    if (d > period / 2)
        return d - period;
    if (d < -period / 2)
        return d + period;
    return d;
}

}  // namespace

TGameState StateBetweenSteps(const TGameState &state, double fraction)
{
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (fraction == 0.0)
        return state;
    const TGameState next = stepped(state);
    // Rounded half up on both sides of zero: moves a whole number of
    // pixels apart stay exactly that far apart once rounded, so a key that
    // changes the next move by n pixels moves the picture by n at most.
    const auto part = [fraction](std::int32_t d) {
        return static_cast<std::int32_t>(std::floor(d * fraction + 0.5));
    };
    const std::int32_t dx = part(shortWay(next.shipX - state.shipX, kFieldWidth));
    const std::int32_t dy = part(shortWay(next.shipY - state.shipY, kFieldHeight));

    // The rules' own move and wrap carry the ship that part of the way: a
    // step with no thrust and no turn moves it by its velocity, which is
    // whole pixels here (velY counts upwards).
    TGameState partWay = state;
    partWay.turn = tuNone;
    partWay.thrustOff = true;
    partWay.velX = static_cast<float>(dx);
    partWay.velY = static_cast<float>(-dy);
    const TGameState moved = stepped(partWay);

    TGameState drawn = state;
    drawn.shipX = moved.shipX;
    drawn.shipY = moved.shipY;
    return drawn;
}

void DrawBetweenSteps(const TGameState &state, TFrameResult shown, double fraction, TPicture &bg,
                      TPicture &fg)
{
    DrawFrame(StateBetweenSteps(state, fraction), shown, bg, fg);
}

void TStepPhase::Stepped(TClock::time_point at)
{
    if (last_) {
        const auto off = at - (*last_ + kStep);
        if (off < kStep / 2 && off > -kStep / 2) {
            behind_ = at - stepped_ >= kStep ? behind_ + 1 : 0;
            stepped_ = at;
            for (int i = 0; i < count_; ++i)
                recent_[i] += kStep;
            recent_[next_] = at;
            next_ = (next_ + 1) % kRecentSteps;
            count_ = std::min(count_ + 1, kRecentSteps);
            if (behind_ >= kRecentSteps - 1) {
                // The oldest slot, next to be written, holds the step
                // kRecentSteps - 1 before this one, carried on as many periods.
                last_ = at;
                step_ = kStep + (at - recent_[next_]) / (kRecentSteps - 1);
            } else {
                last_ = *std::min_element(recent_.begin(), recent_.begin() + count_);
                step_ = kStep;
            }
            return;
        }
    }
    step_ = kStep;
    last_ = at;
    stepped_ = at;
    behind_ = 0;
    recent_[0] = at;
    count_ = 1;
    next_ = 1 % kRecentSteps;
}

double TStepPhase::Fraction(TClock::time_point now) const
{
    if (!last_)
        return 0.0;
    const double f = std::chrono::duration<double>(now - *last_) / step_;
    return std::clamp(f, 0.0, std::nextafter(1.0, 0.0));
}

std::optional<TStepPhase::TClock::time_point> TStepPhase::NextStepDue() const
{
    if (!last_)
        return std::nullopt;
    return *last_ + step_;
}
