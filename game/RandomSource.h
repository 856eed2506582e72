// Where the rules draw their random numbers from. The program uses
// TStdRandomSource; tests substitute a source that returns chosen numbers.
#pragma once

#include <cstdint>
#include <random>

class TRandomSource {
public:
    virtual ~TRandomSource() = default;
    // Called once per run, by InitGame.
    virtual void Seed(std::uint64_t seed) = 0;
    // An integer uniformly distributed over 0..n-1 (n >= 1).
    virtual std::int32_t Next(std::int32_t n) = 0;
};

class TStdRandomSource final : public TRandomSource {
public:
    void Seed(std::uint64_t seed) override { engine_.seed(seed); }
    std::int32_t Next(std::int32_t n) override
    {
        return std::uniform_int_distribution<std::int32_t>(0, n - 1)(engine_);
    }

private:
    std::mt19937_64 engine_;
};
