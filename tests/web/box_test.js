// Where the end-of-game box opens (boxPlace in web/page/spindart-layout.js),
// under node: centred over the field wherever the layout put it, on whole
// CSS pixels, and kept inside the viewport's left and top edges in frames
// and screens smaller than the box. Catches a box centred on the viewport
// rather than the field, a half-pixel place that blurs its text, and a box
// pushed off the top or the left, its title or its OK out of reach.
"use strict";

const assert = require("node:assert/strict");
const path = require("node:path");
const test = require("node:test");

const {boxPlace} = require(path.join(__dirname, "..", "..", "web", "page", "spindart-layout.js"));

// name, the field's box (left, top, width, height, in CSS pixels), the
// box's size, and where it goes.
const CASES = [
    ["centred over a field at the viewport's corner", [0, 21, 600, 400], [240, 120], [180, 161]],
    ["centred over a field centred in a large screen", [360, 318, 1200, 800], [240, 120], [840, 658]],
    ["beside the touch buttons, the field moved right", [150, 10, 507, 338], [240, 120], [284, 119]],
    ["half pixels rounded to whole ones", [10.5, 20.25, 300, 200], [241, 121], [40, 60]],
    ["a 320x240 frame: wider than the field, kept at the left",
        [8, 40, 297, 198], [320, 120], [0, 79]],
    ["a short screen: taller than the field, kept at the top",
        [60, 10, 249, 166], [240, 200], [65, 0]],
    ["no room at all: in the corner", [0, 0, 0, 0], [240, 120], [0, 0]],
];

for (const [name, [left, top, width, height], [boxWidth, boxHeight], [x, y]] of CASES) {
    test(name, () => {
        const at = boxPlace({left, top, width, height}, {width: boxWidth, height: boxHeight});
        assert.deepEqual(at, {left: x, top: y});
        assert.ok(Number.isInteger(at.left) && Number.isInteger(at.top), "on whole pixels");
        // Centred over the field, to the pixel, where there is room.
        if (at.left > 0)
            assert.ok(Math.abs(at.left + boxWidth / 2 - (left + width / 2)) <= 0.5, "centred across");
        if (at.top > 0)
            assert.ok(Math.abs(at.top + boxHeight / 2 - (top + height / 2)) <= 0.5, "centred down");
    });
}
