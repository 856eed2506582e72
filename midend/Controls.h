// What the keyboard and the game pads do to the game window, the same on
// every window system: who holds which steering key, that nothing reaches
// the game while the end-of-game box is open, which keys close the box, and
// what each control of a pad stands for.
//
//   D-pad left/right, left stick     Left / Right, held
//   south button (A), right trigger  Space (thrust), held
//   Start                            Start(F2) between games
//   south button between games       Start(F2)
//   south button or Start            OK, while the end-of-game box is open
//
// The window system's part is to say what happened (a key, a lost focus, a
// pad's control) and to carry out the two commands a pad gives.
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

// Windows' virtual-key codes of the keys that close the end-of-game box, as
// its OK button would.
constexpr std::uint16_t vkReturn = 0x0D;
constexpr std::uint16_t vkEscape = 0x1B;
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
    void BoxOpened() { boxOpen_ = true; }
    void BoxClosed() { boxOpen_ = false; }
    bool BoxOpen() const { return boxOpen_; }

    // The keyboard. Every key-down reaches the game, auto-repeats included.
    void KeyDown(std::uint16_t key);
    void KeyUp(std::uint16_t key);
    // Keys let go in another window never come back: let go of what the
    // keyboard holds, as if each key-up had arrived (under the box the game
    // hears nothing, so they are only forgotten).
    void FocusLost();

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
