// The touch buttons' rule (web/page/spindart-touch.js), under node: which
// fingers hold which button, told to the program once as a button is first
// held and once as its last finger goes. Catches a second finger that
// presses again or lets go for the first, a lift or a cancel that never
// lets go, a finger that slides onto another button and takes it, another
// button's touch in an event taken for this one's, a finger's pointer
// events counted as a second finger, and a lift after the page forgot its
// fingers reported again.
"use strict";

const assert = require("node:assert/strict");
const path = require("node:path");
const test = require("node:test");

const {followFingers} = require(path.join(__dirname, "..", "..", "web", "page", "spindart-touch.js"));

// The four buttons as the page lays them out, each with its label inside
// it, on a stage that is neither: a point is on a button's label from its
// left to its right edge, past the right on the stage.
const NAMES = ["Left", "Right", "Thrust", "Start"];
const screen = () => {
    const stage = {name: "stage"};
    const buttons = NAMES.map((name, i) => ({name, left: 100 * i, right: 100 * i + 80}));
    for (const b of buttons)
        b.label = {name: b.name + " label", parent: b};
    const contains = (button, node) => node === button || (!!node && node.parent === button);
    const at = (x) => {
        const b = buttons.find((b) => x >= b.left && x < b.right);
        return b ? b.label : stage;
    };
    return {buttons, contains, at, byName: (name) => buttons[NAMES.indexOf(name)]};
};

// A step is what the browser sends: [event, the button it goes to, then
// for a touch event its changed touches as [finger, the button it began
// on, x], for a pointer event [pointer id, type]]. The expected calls to
// the program are [button, down] in order.
const touch = (type, on, ...touches) => ["touch", type, on, touches];
const pointer = (type, on, id, kind = "mouse") => ["pointer", type, on, [id, kind]];
const forget = ["forget"];
const x = (name, dx = 10) => 100 * NAMES.indexOf(name) + dx;

const CASES = [
    ["a tap", [
        touch("touchstart", "Left", [0, "Left", x("Left")]),
        touch("touchend", "Left", [0, "Left", x("Left")]),
    ], [["Left", true], ["Left", false]]],
    ["a second finger on the same button presses nothing more", [
        touch("touchstart", "Thrust", [0, "Thrust", x("Thrust")]),
        touch("touchstart", "Thrust", [1, "Thrust", x("Thrust", 50)]),
    ], [["Thrust", true]]],
    ["lifting the first of two fingers on a button keeps it held", [
        touch("touchstart", "Thrust", [0, "Thrust", x("Thrust")]),
        touch("touchstart", "Thrust", [1, "Thrust", x("Thrust", 50)]),
        touch("touchend", "Thrust", [0, "Thrust", x("Thrust")]),
        touch("touchend", "Thrust", [1, "Thrust", x("Thrust", 50)]),
    ], [["Thrust", true], ["Thrust", false]]],
    ["two buttons held, one of them lifted", [
        touch("touchstart", "Left", [0, "Left", x("Left")]),
        touch("touchstart", "Thrust", [1, "Thrust", x("Thrust")]),
        touch("touchend", "Left", [0, "Left", x("Left")]),
    ], [["Left", true], ["Thrust", true], ["Left", false]]],
    ["two fingers landing together on two buttons", [
        touch("touchstart", "Left", [0, "Left", x("Left")], [1, "Thrust", x("Thrust")]),
        touch("touchstart", "Thrust", [0, "Left", x("Left")], [1, "Thrust", x("Thrust")]),
        touch("touchend", "Left", [0, "Left", x("Left")], [1, "Thrust", x("Thrust")]),
        touch("touchend", "Thrust", [0, "Left", x("Left")], [1, "Thrust", x("Thrust")]),
    ], [["Left", true], ["Thrust", true], ["Left", false], ["Thrust", false]]],
    ["another button's touch in the event is not this button's", [
        touch("touchstart", "Right", [0, "Left", x("Left")]),
        touch("touchend", "Left", [1, "Right", x("Right")]),
    ], []],
    ["a finger moving on its button keeps it", [
        touch("touchstart", "Right", [0, "Right", x("Right")]),
        touch("touchmove", "Right", [0, "Right", x("Right", 70)]),
    ], [["Right", true]]],
    ["a finger sliding off onto the stage lets go, still down", [
        touch("touchstart", "Start", [0, "Start", x("Start")]),
        touch("touchmove", "Start", [0, "Start", x("Start", 90)]),
    ], [["Start", true], ["Start", false]]],
    ["a finger sliding from one button to the next lets go, takes nothing", [
        touch("touchstart", "Left", [0, "Left", x("Left")]),
        touch("touchmove", "Left", [0, "Left", x("Right")]),
        touch("touchmove", "Left", [0, "Left", x("Left")]),
        touch("touchend", "Left", [0, "Left", x("Left")]),
    ], [["Left", true], ["Left", false]]],
    ["a finger sliding off keeps the button another finger holds", [
        touch("touchstart", "Left", [0, "Left", x("Left")]),
        touch("touchstart", "Left", [1, "Left", x("Left", 40)]),
        touch("touchmove", "Left", [0, "Left", x("Right")]),
        touch("touchend", "Left", [1, "Left", x("Left", 40)]),
    ], [["Left", true], ["Left", false]]],
    ["a cancelled touch lets go", [
        touch("touchstart", "Right", [3, "Right", x("Right")]),
        touch("touchstart", "Thrust", [4, "Thrust", x("Thrust")]),
        touch("touchcancel", "Right", [3, "Right", x("Right")]),
        touch("touchcancel", "Thrust", [4, "Thrust", x("Thrust")]),
    ], [["Right", true], ["Thrust", true], ["Right", false], ["Thrust", false]]],
    ["the mouse held, then left", [
        pointer("pointerdown", "Start", 1),
        pointer("pointerleave", "Start", 1),
        pointer("pointerup", "Start", 1),
    ], [["Start", true], ["Start", false]]],
    ["a pen held and cancelled", [
        pointer("pointerdown", "Left", 2, "pen"),
        pointer("pointercancel", "Left", 2, "pen"),
    ], [["Left", true], ["Left", false]]],
    ["a finger's pointer events are not a second finger", [
        pointer("pointerdown", "Thrust", 5, "touch"),
        touch("touchstart", "Thrust", [0, "Thrust", x("Thrust")]),
        pointer("pointerup", "Thrust", 5, "touch"),
        touch("touchend", "Thrust", [0, "Thrust", x("Thrust")]),
    ], [["Thrust", true], ["Thrust", false]]],
    ["the mouse and a finger on one button", [
        pointer("pointerdown", "Right", 1),
        touch("touchstart", "Right", [1, "Right", x("Right")]),
        pointer("pointerup", "Right", 1),
        touch("touchend", "Right", [1, "Right", x("Right")]),
    ], [["Right", true], ["Right", false]]],
    ["a lift after the page forgot its fingers says nothing", [
        touch("touchstart", "Left", [0, "Left", x("Left")]),
        pointer("pointerdown", "Start", 1),
        forget,
        touch("touchend", "Left", [0, "Left", x("Left")]),
        pointer("pointerup", "Start", 1),
    ], [["Left", true], ["Start", true]]],
    ["a finger after the page forgot is pressed again", [
        touch("touchstart", "Left", [0, "Left", x("Left")]),
        forget,
        touch("touchstart", "Left", [0, "Left", x("Left")]),
        touch("touchend", "Left", [0, "Left", x("Left")]),
    ], [["Left", true], ["Left", true], ["Left", false]]],
];

for (const [name, steps, expected] of CASES) {
    test(name, () => {
        const {buttons, contains, at, byName} = screen();
        const told = [];
        const fingers = followFingers(buttons, (button, down) => told.push([button.name, down]),
                                      contains, (x, y) => at(x, y));
        for (const [kind, type, on, args] of steps) {
            if (kind === "forget") {
                fingers.forget();
            } else if (kind === "touch") {
                const changedTouches = args.map(([identifier, began, clientX]) =>
                    ({identifier, target: byName(began).label, clientX, clientY: 20}));
                fingers[type](byName(on), {changedTouches});
            } else {
                const [pointerId, pointerType] = args;
                const taken = fingers[type](byName(on), {pointerId, pointerType});
                if (type === "pointerdown")
                    assert.equal(taken, pointerType !== "touch", "a pointer followed as a touch's");
            }
        }
        assert.deepEqual(told, expected);
    });
}
