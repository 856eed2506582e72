// Which fingers hold which touch button. Each button is held while a finger
// stays on it: down with its first finger, up when the last one lifts,
// slides off or is cancelled, and several buttons may be held at once. The
// program's copy of this file comes inside spindart.js (--pre-js); node
// loads it on its own to test it.
"use strict";

// Follows the fingers, and a mouse or a pen, on `buttons`, and calls
// report(button, down) when a button gets its first finger and when its
// last one has gone. contains(button, node) says whether a node is the
// button or inside it, at(x, y) which node is at a point of the viewport.
//
// Fingers are followed as touches, not as pointers: a browser may give two
// fingers that land together one pointer event (Firefox does), but every
// touch a touch event. A mouse or a pen, on a screen that also has touch,
// is a pointer.
function followFingers(buttons, report, contains, at) {
    const fingers = new Map(buttons.map((button) => [button, new Set()]));
    const press = (button, id) => {
        const held = fingers.get(button);
        if (held.has(id))
            return;
        held.add(id);
        if (held.size === 1)
            report(button, true);
    };
    const lift = (button, id) => {
        const held = fingers.get(button);
        if (held.delete(id) && held.size === 0)
            report(button, false);
    };
    // A touch's events all go to the button it began on; each event may
    // list other buttons' touches too.
    const own = (button, event) => [...event.changedTouches].filter((t) => contains(button, t.target));
    const ended = (button, event) => {
        for (const t of own(button, event))
            lift(button, "t" + t.identifier);
    };
    const pointerUp = (button, event) => lift(button, "p" + event.pointerId);
    return {
        touchstart(button, event) {
            for (const t of own(button, event))
                press(button, "t" + t.identifier);
        },
        // A finger that slides off its button lets go of it, and does not
        // take the one it slides onto.
        touchmove(button, event) {
            for (const t of own(button, event))
                if (!contains(button, at(t.clientX, t.clientY)))
                    lift(button, "t" + t.identifier);
        },
        touchend: ended,
        touchcancel: ended,
        // True when the pointer is the button's to follow (not a finger's,
        // which its touch events report).
        pointerdown(button, event) {
            if (event.pointerType === "touch")
                return false;
            press(button, "p" + event.pointerId);
            return true;
        },
        pointerup: pointerUp,
        pointercancel: pointerUp,
        pointerleave: pointerUp,
        // Everything let go without a word: for when the program was
        // already told (a hidden page, a lost focus, the box).
        forget() {
            for (const held of fingers.values())
                held.clear();
        },
    };
}

if (typeof module !== "undefined")
    module.exports = {followFingers};
