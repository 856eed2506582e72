"""What every browser case shares: the base class that starts one browser
for a case and loads the page afresh for each test, the looks at the page
and the game it needs, and the game's constants. browser_tests.py sets
SITE, ENGINE and ZIP before any case runs."""

import base64
import json
import math
import os
import time
import unittest

import engines

# The tests' copy of the page, the engine's class (engines.load) and the
# page's zip, as browser_tests.py was given them.
SITE = None
ENGINE = None
ZIP = None
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))

GAME_SECONDS = 30
FRAME_MS = 30
SECOND_MS = 1000
FIELD = (600, 400)
CYAN = (0, 255, 255)
TU_LEFT, TU_RIGHT, TU_NONE = 0, 1, 2
BOX_TEXT = "時間切れ～\n\nYour Score:%d"
SKIPPED = 77

# Counts the pictures the page puts on its canvas: one per frame.
COUNT_PUTS = """
window.puts = 0;
const put = CanvasRenderingContext2D.prototype.putImageData;
CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    window.puts++;
    return put.apply(this, args);
};
// The animation frames the page asks for.
window.frameAsks = 0;
const ask = window.requestAnimationFrame;
window.requestAnimationFrame = function (...args) {
    window.frameAsks++;
    return ask.apply(this, args);
};
window.lastKeyPrevented = {};
window.addEventListener("keydown", (e) => { window.lastKeyPrevented[e.key] = e.defaultPrevented; });
// Each key's last press and release as the page met them: the frames put
// by then and the page's clock, for a test that failed to say what a held
// key spanned.
window.keyTimes = {};
for (const type of ["keydown", "keyup"])
    window.addEventListener(type, (e) => {
        if (e.repeat)
            return;
        const times = window.keyTimes[e.key] = window.keyTimes[e.key] || {};
        times[type] = {frames: window.puts, ms: Math.round(performance.now())};
    }, true);
"""

BAR = ["Start(F2)", "    Your Score:", "0", "    Hi Score:", "0", "    Time:", "30"]


def covered(count, shown):
    """For each of `shown` screen pixels across a span of `count` game
    pixels, the game pixels under it and the share of it each covers."""
    spans = []
    for x in range(shown):
        start, end = x * count / shown, (x + 1) * count / shown
        spans.append([(i, (min(end, i + 1) - max(start, i)) * shown / count)
                      for i in range(int(start), min(count, math.ceil(end)))
                      if min(end, i + 1) > max(start, i)])
    return spans


def unlike_area_scaled(frame, drawn, every=7):
    """The pixels of every `every`th row of `drawn` (the canvas, on its
    screen pixels) that differ by more than rounding from the frame drawn
    at that size by the share of each game pixel under each screen pixel,
    worked out here from the spans apart from the program's own drawing."""
    width, height = drawn.size
    across, down = covered(FIELD[0], width), covered(FIELD[1], height)
    game, seen = frame.load(), drawn.load()
    unlike = []
    for y in range(0, height, every):
        for x in range(width):
            want = [sum(wy * wx * game[i, j][c] for j, wy in down[y] for i, wx in across[x])
                    for c in range(3)]
            if any(abs(w - g) > 2 for w, g in zip(want, seen[x, y][:3])):
                unlike.append((x, y))
    return unlike


class PageCase(unittest.TestCase):
    """One browser for the case, the page loaded afresh for each test, and
    every test failed by what the page threw or logged as an error."""

    # What the engine must be able to do for the case to run at all.
    needs = ()
    # How its browser is started (engines.Engine.start).
    start_options = {}
    # Labels of its CTest tests beside web and the engine's.
    ctest_labels = ()

    @classmethod
    def setUpClass(cls):
        for what in cls.needs:
            ENGINE.require(what)
        cls.site = engines.Site(SITE, driver_evals=ENGINE.driver_evals)
        cls.engine = ENGINE(cls.site)
        try:
            cls.engine.start(**cls.start_options)
        except BaseException:
            try:
                cls.engine.close()  # what did start
            except Exception:
                pass
            cls.site.close()
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            cls.engine.close()
        finally:
            cls.site.close()

    def setUp(self):
        self.open()

    def tearDown(self):
        self.assertEqual(self.engine.errors(), [], "errors on the page")

    # A viewport where the field fits once, beside the touch buttons too.
    viewport = (1000, 700)

    def open(self, ratio=1, path="", recorder=True):
        self.engine.open(*self.viewport, ratio=ratio, before_load=COUNT_PUTS, path=path,
                         recorder=recorder)
        self.engine.wait_for("typeof calledRun !== 'undefined' && calledRun")

    def open_screen(self, width, height, ratio, touch):
        """The page afresh on a screen of that size; on a touch screen,
        with the touch buttons shown, as the first touch shows them (one
        on Start)."""
        p = self.engine
        p.open(width, height, ratio=ratio, before_load=COUNT_PUTS)
        p.wait_for("typeof calledRun !== 'undefined' && calledRun")
        if touch:
            p.touch((1, 1))
            p.touch()
            p.wait_for("getComputedStyle(document.getElementById('Touch')).display != 'none'",
                       timeout=2)

    # What the page shows and holds.
    def state(self):
        return json.loads(self.engine.js("UTF8ToString(_probe_state())"))

    def bar(self):
        return self.engine.js("[...document.querySelectorAll('#MainMenu1 [id]')]"
                              ".map((e) => e.textContent)")

    def caption(self, item):
        return self.engine.js("document.getElementById(%s).textContent" % json.dumps(item))

    def start_greyed(self):
        return self.engine.js(
            "document.getElementById('New1').getAttribute('aria-disabled')") == "true"

    def box_open(self):
        return self.engine.js("document.getElementById('Box').open")

    def frames(self):
        return self.engine.js("window.puts")

    def field_box(self):
        """The canvas's box on the page, in CSS pixels."""
        return self.engine.js(
            "(() => { const r = document.getElementById('fg').getBoundingClientRect();"
            " return [r.left, r.top, r.width, r.height]; })()")

    def face(self):
        return self.engine.js("getComputedStyle(document.getElementById('fg')).backgroundColor")

    def canvas_pixels(self):
        """The canvas's own pixels, at its full size in screen pixels."""
        from PIL import Image
        w, h, data = self.engine.js("""(() => {
            const c = document.getElementById('fg');
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            let s = '';
            for (let i = 0; i < d.length; i += 32768)
                s += String.fromCharCode.apply(null, d.subarray(i, i + 32768));
            return [c.width, c.height, btoa(s)];
        })()""")
        return Image.frombytes("RGBA", (w, h), base64.b64decode(data))

    def expected_frame(self):
        """The frame the shared drawing makes of the game's state now."""
        from PIL import Image
        data = self.engine.js("""(() => {
            const p = _probe_expected_frame();
            const d = HEAPU8.subarray(p, p + 600 * 400 * 4);
            let s = '';
            for (let i = 0; i < d.length; i += 32768)
                s += String.fromCharCode.apply(null, d.subarray(i, i + 32768));
            return btoa(s);
        })()""")
        return Image.frombytes("RGBA", FIELD, base64.b64decode(data)).convert("RGB")

    def ship_pixels(self):
        """The game pixels the ship covers: on whole n x n blocks, or where
        the canvas has the field's own screen pixels, read at the middle of
        each game pixel there."""
        image = self.canvas_pixels().convert("RGB")
        n = image.width // FIELD[0]
        at = ((lambda x, y: (x * n, y * n)) if not self.on_own_pixels(image.width) else
              (lambda x, y: (int((x + 0.5) * image.width / FIELD[0]),
                             int((y + 0.5) * image.height / FIELD[1]))))
        return [(x, y) for y in range(FIELD[1]) for x in range(FIELD[0])
                if image.getpixel(at(x, y)) == CYAN]

    def on_own_pixels(self, width):
        """Whether a canvas `width` pixels across holds the field's own
        screen pixels, drawn on them all, rather than a whole scale's blocks:
        past a whole scale by more than a CSS pixel's screen pixels (a whole
        scale within 5 % of the field is used as it is)."""
        return width % FIELD[0] > 2 * self.engine.js("devicePixelRatio") + 1

    def hold(self, key, seconds):
        """A held key as a keyboard sends it: a press, then a repeat every
        frame or so, for about as long as asked."""
        self.engine.key("down", key)
        held = time.monotonic()
        while time.monotonic() - held < seconds:
            time.sleep(FRAME_MS / 1000)
            self.engine.key("down", key)
        self.engine.key("up", key)

    def hold_still(self):
        """Stops the game's timers once the frame on the canvas shows a
        target (one that took its target shows none), and returns the state
        it was drawn from. A look at the state and the stop are one task of
        the page's, so no tick comes between them."""
        return self.engine.wait_for("""(() => {
            const s = JSON.parse(UTF8ToString(_probe_state()));
            if (!s.targetX)
                return null;
            _probe_stop_timers();
            return s;
        })()""", timeout=5)


