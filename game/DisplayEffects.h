// The few things the rules do to the screen. The window implements this;
// tests record the calls.
#pragma once

#include <string_view>

// The three numbers on the status bar.
enum class TStatusItem { N01, N02, N03 };

// The things the rules switch on and off: the Start command and both timers.
enum class TSwitch { New1, Timer1, Timer2 };

class TDisplayEffects {
public:
    virtual ~TDisplayEffects() = default;
    virtual void SetCaption(TStatusItem item, std::string_view text) = 0;
    virtual void SetEnabled(TSwitch what, bool enabled) = 0;
    // Modal: returns only once the player has closed the message.
    virtual void ShowMessage(std::u16string_view text) = 0;
};
