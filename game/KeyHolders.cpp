#include "game/KeyHolders.h"

#include <iterator>
#include <vector>

void TKeyHolders::Press(std::uint16_t key, TInputSource source)
{
    holders_[key] |= bit(source);
    keyDown_(key);
}

void TKeyHolders::Release(std::uint16_t key, TInputSource source)
{
    const auto held = holders_.find(key);
    if (held != holders_.end()) {
        held->second &= static_cast<std::uint8_t>(~bit(source));
        if (held->second != 0)
            return;  // still held by another source
        holders_.erase(held);
    }
    keyUp_(key);
}

void TKeyHolders::ReleaseAll(TInputSource source)
{
    // Collected first: each release may call back into the game.
    std::vector<std::uint16_t> keys;
    for (const auto &[key, sources] : holders_)
        if (sources & bit(source))
            keys.push_back(key);
    for (const std::uint16_t key : keys)
        Release(key, source);
}

void TKeyHolders::Forget(TInputSource source)
{
    for (auto held = holders_.begin(); held != holders_.end();) {
        held->second &= static_cast<std::uint8_t>(~bit(source));
        held = held->second == 0 ? holders_.erase(held) : std::next(held);
    }
}

bool TKeyHolders::HeldBy(std::uint16_t key, TInputSource source) const
{
    const auto held = holders_.find(key);
    return held != holders_.end() && (held->second & bit(source));
}
