// How large the page draws the field (web/page/spindart-layout.js), under
// node: the largest box of the field's proportions that fits under the bar,
// a whole scale used pixel for pixel where it comes within 5 % of that box,
// and otherwise the picture drawn at the smallest whole scale that holds as
// many pixels as the screen shows of the field. Catches a field left at a
// whole scale in a room mostly margin, a field that runs off a short screen
// because the bar was left out, a bar measured at the wrong width, a field
// out of proportion, a canvas with fewer pixels than the screen shows (a
// picture stretched, soft), and a whole scale that fits passed over.
"use strict";

const assert = require("node:assert/strict");
const path = require("node:path");
const test = require("node:test");

const {fitWindow} = require(path.join(__dirname, "..", "..", "web", "page", "spindart-layout.js"));

const FIELD = {width: 600, height: 400};

// name, room in CSS pixels (the viewport less the touch buttons, where they
// show), ratio, one line of the bar in CSS pixels, the width in CSS pixels
// below which it takes two lines (and below half that, three), the scale the
// picture is drawn at, the field's CSS width, and whether the field shows
// that scale pixel for pixel.
const CASES = [
    ["phone upright at 3, above its buttons", [390, 752], 3, 21, 400, 2, 390, false],
    ["phone 360x740 upright at 3", [360, 648], 3, 21, 400, 2, 360, false],
    ["phone on its side at 3, between its buttons", [500, 390], 3, 21, 0, 3, 498, false],
    ["phone 412x823 at 1.75", [412, 731], 1.75, 21, 400, 2, 411, false],
    ["a game site's 800x450 frame", [800, 450], 1, 21, 0, 2, 642, false],
    ["a game site's 1031x580 frame", [1031, 580], 1, 21, 0, 2, 837, false],
    ["a game site's 1280x720 frame", [1280, 720], 1, 21, 0, 2, 1047, false],
    ["laptop 1366x768 at 1", [1366, 768], 1, 21, 0, 2, 1119, false],
    ["desktop 1920x1080 at 1", [1920, 1080], 1, 21, 0, 3, 1587, false],
    ["desktop 1920x1080 at 1.25", [1536, 864], 1.25, 20, 0, 3, 1266, false],
    ["desktop 1920x1080 at 2", [1920, 1080], 2, 21, 0, 6, 1587, false],
    ["laptop 1440x900 at 2", [1440, 900], 2, 21, 0, 5, 1317, false],
    ["a 4k screen", [3840, 2160], 1, 21, 0, 6, 3207, false],
    ["scale 1 fills the room exactly", [600, 421], 1, 21, 0, 1, 600, true],
    ["scale 1 within 5 % of the room", [620, 430], 1, 21, 0, 1, 600, true],
    ["scale 2 within 5 % at 1", [1240, 850], 1, 21, 0, 2, 1200, true],
    ["scale 2 within 5 % at 2", [640, 430], 2, 21, 0, 2, 600, true],
    ["bar one pixel too tall for a whole 2", [1300, 821], 1, 22, 0, 2, 1197, false],
    ["bar just fits a whole 2", [1300, 821], 1, 21, 0, 2, 1200, true],
    ["wrapped bar still fits a whole 2", [1300, 880], 1, 40, 1400, 2, 1200, true],
    ["wrapped bar pushes it off a whole 2", [1300, 870], 1, 40, 1400, 2, 1185, false],
    ["a game site's 640x360 frame", [640, 360], 1, 21, 0, 1, 507, false],
    ["the same frame at 2", [640, 360], 2, 21, 0, 2, 507, false],
    ["a 320x240 frame, the bar wrapped", [320, 240], 1, 21, 400, 1, 297, false],
    ["too narrow: as wide as the room", [500, 900], 1, 21, 0, 1, 498, false],
    ["no room at all", [0, 0], 1, 21, 0, 1, 0, false],
];

for (const [name, [width, height], ratio, line, wrapsBelow, scale, fieldWidth, exact] of CASES) {
    test(name, () => {
        const bar = (w) => (w < wrapsBelow / 2 ? 3 * line : w < wrapsBelow ? 2 * line : line);
        const fitted = fitWindow({width, height}, ratio, bar);
        assert.equal(fitted.scale, scale, "the scale drawn at");
        assert.equal(fitted.width, fieldWidth, "the field's width");
        assert.equal(fitted.shrunk, !exact, "pixel for pixel, or scaled down by the browser");

        // The field and its bar fit the room whole.
        assert.ok(fitted.width <= width, "as wide as the room at most");
        assert.ok(bar(fitted.width) + fitted.height <= height || fitted.width === 0,
                  "the bar and the field fit down the room");

        // At least 95 % of the widest field in its proportions that fits
        // under the bar, found here a CSS pixel at a time.
        let widest = Math.floor(width);
        while (widest > 0 && bar(widest) + (widest * FIELD.height) / FIELD.width > height)
            widest--;
        assert.ok(fitted.width >= 0.95 * widest,
                  `${fitted.width} is less than 95 % of the ${widest} that fits`);

        const screenWidth = Math.floor(width * ratio + 1e-6);
        const screenHeight = Math.floor(height * ratio + 1e-6);
        const css = (screen) => Math.ceil(screen / ratio - 1e-6);
        const wholeFits = (n) => FIELD.width * n <= screenWidth
            && Math.round(bar(css(FIELD.width * n)) * ratio) + FIELD.height * n <= screenHeight;
        if (exact) {
            // n x n screen pixels a game pixel, in a box that covers them.
            assert.equal(fitted.width, css(FIELD.width * scale));
            assert.equal(fitted.height, css(FIELD.height * scale));
            assert.ok(wholeFits(scale));
        } else {
            // In the field's proportions, and no whole scale within 5 % fits.
            assert.equal(fitted.width * FIELD.height, fitted.height * FIELD.width, "out of proportion");
            for (let n = 1; FIELD.width * n <= screenWidth; n++)
                assert.ok(!wholeFits(n) || FIELD.width * n < 0.95 * widest * ratio,
                          `scale ${n} fits within 5 % and is passed over`);
            // The canvas holds at least the screen pixels of the field, at
            // the smallest whole scale that does.
            assert.ok(FIELD.width * scale >= fitted.width * ratio, "fewer canvas pixels than shown");
            assert.ok(scale === 1 || FIELD.width * (scale - 1) < fitted.width * ratio,
                      "a smaller scale holds as many pixels");
        }
    });
}
