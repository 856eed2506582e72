// Who holds each key. The keyboard and a game pad's controls can press the
// same key at once; the game should see a key-up only when the last of them
// lets go, and everything a source holds must be let go when that source
// goes away (the window loses the keyboard, a pad is unplugged).
#pragma once

#include <cstdint>
#include <functional>
#include <map>

enum class TInputSource : std::uint8_t {
    Keyboard,
    PadDpad,
    PadStick,
    PadButton,
    PadTrigger,
    Touch,  // the page's own buttons on a touch screen
};

class TKeyHolders {
public:
    using TKeyHandler = std::function<void(std::uint16_t key)>;

    TKeyHolders(TKeyHandler keyDown, TKeyHandler keyUp)
        : keyDown_(std::move(keyDown)), keyUp_(std::move(keyUp))
    {
    }

    // Every press reaches the game, a held key's auto-repeats included.
    void Press(std::uint16_t key, TInputSource source);
    // The key-up reaches the game unless another source still holds the key.
    // A release nobody recorded (the key went down in another window) still
    // reaches it: the game has always seen every key-up.
    void Release(std::uint16_t key, TInputSource source);
    // Lets go of everything the source holds, as if each key-up had arrived.
    void ReleaseAll(TInputSource source);
    // Drops what the source holds without telling the game, for when its
    // key-ups could not have reached the game anyway.
    void Forget(TInputSource source);

    bool Held(std::uint16_t key) const { return holders_.contains(key); }
    bool HeldBy(std::uint16_t key, TInputSource source) const;

private:
    static std::uint8_t bit(TInputSource source)
    {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(source));
    }
    std::map<std::uint16_t, std::uint8_t> holders_;  // key -> one bit per source
    TKeyHandler keyDown_;
    TKeyHandler keyUp_;
};
