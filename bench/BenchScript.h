// A scripted player for the frame benchmarks: the steering keys change the
// way they do in a real game, the random source hands out plain numbers, and
// the display swallows the score captions.
#pragma once

#include "game/DisplayEffects.h"
#include "game/GameState.h"
#include "game/RandomSource.h"
#include "game/SteeringKeys.h"

#include <array>
#include <cstdint>

// xorshift32 reduced to 0..n-1: cheap, repeatable, spread over the field.
class TBenchRandom final : public TRandomSource {
public:
    void Seed(std::uint64_t seed) override { x_ = static_cast<std::uint32_t>(seed) | 1u; }
    std::int32_t Next(std::int32_t n) override
    {
        x_ ^= x_ << 13;
        x_ ^= x_ >> 17;
        x_ ^= x_ << 5;
        return static_cast<std::int32_t>(x_ % static_cast<std::uint32_t>(n));
    }

private:
    std::uint32_t x_ = 2463534242u;
};

class TNullDisplay final : public TDisplayEffects {
public:
    void SetCaption(TStatusItem, std::string_view) override {}
    void SetEnabled(TSwitch, bool) override {}
    void ShowMessage(std::u16string_view) override {}
};

// Key presses and releases, each followed by so many frames with the keys
// as they are: short taps to turn, longer pushes of thrust, coasting, and
// both at once. The script runs round and round.
class TSteeringScript {
public:
    void Apply(TGameState &state)
    {
        if (wait_ > 0) {
            --wait_;
            return;
        }
        const TStep &step = kSteps[next_];
        if (step.down)
            SteerKeyDown(state, step.key);
        else
            SteerKeyUp(state, step.key);
        wait_ = step.frames;
        next_ = (next_ + 1) % kSteps.size();
    }

private:
    struct TStep {
        std::uint16_t key;
        bool down;
        int frames;
    };
    static constexpr std::array<TStep, 16> kSteps{{
        {vkLeft, true, 3},   {vkLeft, false, 0},   {vkSpace, true, 12}, {vkSpace, false, 20},
        {vkRight, true, 7},  {vkSpace, true, 5},   {vkRight, false, 9}, {vkSpace, false, 30},
        {vkLeft, true, 11},  {vkRight, true, 2},   {vkRight, false, 4}, {vkLeft, false, 1},
        {vkSpace, true, 25}, {vkLeft, true, 6},    {vkLeft, false, 0},  {vkSpace, false, 15},
    }};
    std::size_t next_ = 0;
    int wait_ = 0;
};
