// How large the page draws the field (web/page/spindart-layout.js), under
// node: the largest whole scale whose field and bar fit the room, a bar that
// wraps when narrow, and below one screen pixel a game pixel a window shrunk
// in the field's proportions until it fits whole. Catches a field that runs
// off a short screen because the bar was left out, a fractional or zero
// scale, a bar measured at the wrong width, and a shrunk field cut off or
// out of proportion.
"use strict";

const assert = require("node:assert/strict");
const path = require("node:path");
const test = require("node:test");

const {fitWindow} = require(path.join(__dirname, "..", "..", "web", "page", "spindart-layout.js"));

const FIELD = {width: 600, height: 400};

// name, room in CSS pixels, ratio, one line of the bar in CSS pixels, the
// width in CSS pixels below which it takes two lines (and below half that,
// three), the scale expected, and for a shrunk field its CSS width.
const CASES = [
    ["laptop 1366x768 at 1", [1366, 768], 1, 21, 0, 1],
    ["desktop 1920x1080 at 1", [1920, 1080], 1, 21, 0, 2],
    ["desktop 1920x1080 at 1.25", [1536, 864], 1.25, 20, 0, 2],
    ["tablet 1024x768 at 2", [1024, 768], 2, 21, 0, 3],
    ["phone on its side beside its buttons at 3", [528, 390], 3, 21, 0, 2],
    ["phone upright at 3", [390, 760], 3, 21, 0, 1],
    ["bar one pixel too tall for two", [1300, 821], 1, 22, 0, 1],
    ["bar just fits at two", [1300, 821], 1, 21, 0, 2],
    ["wrapped bar still fits", [1300, 880], 1, 40, 1400, 2],
    ["wrapped bar pushes it down", [1300, 870], 1, 40, 1400, 1],
    ["a 4k screen", [3840, 2160], 1, 21, 0, 5],
    ["a game site's 640x360 frame", [640, 360], 1, 21, 0, 1, 507],
    ["the same frame at 2 fits at 1", [640, 360], 2, 21, 0, 1],
    ["a 320x240 frame, the bar wrapped", [320, 240], 1, 21, 400, 1, 297],
    ["too narrow: as wide as the room", [500, 900], 1, 21, 0, 1, 498],
    ["no room at all", [0, 0], 1, 21, 0, 1, 0],
];

for (const [name, [width, height], ratio, line, wrapsBelow, scale, shrunkTo] of CASES) {
    test(name, () => {
        const asked = [];
        const bar = (w) => {
            asked.push(w);
            return w < wrapsBelow / 2 ? 3 * line : w < wrapsBelow ? 2 * line : line;
        };
        const room = {width, height};
        const fitted = fitWindow(room, ratio, bar);
        const measured = [...asked];
        assert.equal(fitted.scale, scale);
        assert.equal(fitted.shrunk, shrunkTo !== undefined);
        // The field and its bar fit the room whole.
        assert.ok(fitted.width <= width, "as wide as the room at most");
        assert.ok(bar(fitted.width) + fitted.height <= height || fitted.width === 0,
                  "the bar and the field fit down the room");
        if (!fitted.shrunk) {
            // n x n screen pixels a game pixel, and one more would not fit.
            assert.equal(fitted.width, Math.ceil(FIELD.width * scale / ratio - 1e-6));
            const more = scale + 1;
            assert.ok(FIELD.width * more > Math.floor(width * ratio + 1e-6)
                      || Math.round(bar(Math.ceil(FIELD.width * more / ratio)) * ratio)
                         + FIELD.height * more > Math.floor(height * ratio + 1e-6));
            for (const w of measured)
                assert.equal(Math.round(w * ratio) % FIELD.width, 0,
                             "the bar is measured at the field's width");
        } else {
            // In the field's proportions, the widest that fits.
            assert.equal(fitted.width, shrunkTo);
            assert.equal(fitted.width * FIELD.height, fitted.height * FIELD.width);
            const wider = fitted.width + 3;
            assert.ok(wider > Math.min(width, FIELD.width / ratio)
                      || bar(wider) + (wider * 2) / 3 > height, "a wider field would fit too");
        }
    });
}
