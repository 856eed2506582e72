// What the keyboard, the game pads and a touch screen's buttons do to the
// game window, the same on every window system: which keys are commands and
// which steer, who holds which steering key, that nothing reaches the game
// while the end-of-game box is open, which keys close the box, and what each
// control of a pad or a touch button stands for.
//
//   F2 alone                         Start(F2), greyed or not: never steers
//   Tab alone                        the window system's focus order
//   Enter, Esc under the box         OK
//
//   D-pad left/right, left stick     Left / Right, held
//   south button (A), right trigger  Space (thrust), held
//   Start                            Start(F2) between games
//   south button between games       Start(F2)
//   south button or Start            OK, while the end-of-game box is open
//
//   touch Left / Right / Thrust      Left / Right / Space, held
//   touch Start                      Start(F2) between games
//
// The window system's part is to say what happened (a key, a lost focus, a
// pad's control, a finger on a button) and to carry out the two commands.
#pragma once

#include "game/KeyHolders.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>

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
    std::int32_t pad = 0;  // the window system's id for the pad, not reused in a run
    TPadControl control = TPadControl::South;
    std::int32_t value = 0;  // buttons 1 down, 0 up; axes as above
    bool operator==(const TPadEvent &) const = default;
};

// The buttons a touch screen shows beside the playfield.
enum class TTouchControl : std::uint8_t { Left, Right, Thrust, Start };

// Windows' virtual-key codes of the keys with a meaning of their own: the
// two that close the end-of-game box, as its OK button would, Start's
// shortcut and the key of the focus order.
constexpr std::uint16_t vkTab = 0x09;
constexpr std::uint16_t vkReturn = 0x0D;
constexpr std::uint16_t vkEscape = 0x1B;
constexpr std::uint16_t vkF2 = 0x71;
bool ClosesBox(std::uint16_t key);

class TControls {
public:
    // The window's side of the pads' two commands.
    class TWindow {
    public:
        virtual ~TWindow() = default;
        // Chooses Start as a click would; false when Start is greyed (a
        // game runs), and nothing happens then.
        virtual bool ChooseStart() = 0;
        // Closes the end-of-game box as its OK button would.
        virtual void CloseBox() = 0;
    };

    TControls(TKeyHolders &keys, TWindow &window) : keys_(keys), window_(window) {}

    // The end-of-game box: while it is open the game takes no keys at all.
    // The touch buttons are the page's, under the box, which forgets the
    // fingers on them: what they held is dropped here too.
    void BoxOpened();
    void BoxClosed() { boxOpen_ = false; }
    bool BoxOpen() const { return boxOpen_; }

    // The keyboard. Every other key-down reaches the game, auto-repeats
    // included; `alone` is false while Shift, Ctrl, Alt or a logo key is
    // held with it. Each returns whether the key was the game's or the
    // box's: the window system must then not act on it as well (scroll the
    // page, press a button).
    bool KeyDown(std::uint16_t key, bool alone);
    bool KeyUp(std::uint16_t key);
    // Keys let go in another window never come back, nor do fingers lifted
    // off a hidden page: let go of what the keyboard and the touch buttons
    // hold, as if each key-up had arrived (under the box the game hears
    // nothing, so they are only forgotten).
    void FocusLost();

    // A touch button going down under its first finger, or up as its last
    // finger lifts or slides off.
    void Touch(TTouchControl control, bool down);

    // The pads.
    void Pad(const TPadEvent &event);
    int ConnectedPads() const { return static_cast<int>(pads_.size()); }

    // A key held by a pad, and the source it holds it as.
    using THoldKey = std::pair<std::uint16_t, TInputSource>;

private:
    struct TPad {
        std::set<THoldKey> held;
        std::int32_t stick = 0;  // -1 left, 0 centre, 1 right
        bool trigger = false;
    };

    void control(TPad &pad, TPadControl control, std::int32_t value);
    bool startOrCloseBox();
    void press(TPad &pad, THoldKey hold);
    void release(TPad &pad, THoldKey hold);
    void releaseAll(TPad &pad);
    void forgetPads();

    TKeyHolders &keys_;
    TWindow &window_;
    bool boxOpen_ = false;
    std::map<std::int32_t, TPad> pads_;
};
