#!/usr/bin/python3
"""The page played in a real browser: each case written once, run in
headless Chromium, headless Firefox ESR or WebKitGTK (engines/).

    browser_tests.py --engine chromium|firefox|webkit --site FOLDER CASE

FOLDER is the tests' copy of the page (its program has a probe for the
game's state, the frame the shared drawing makes of it, and a way to hold a
frame still or cut a game short). Each CASE starts its own browser and
loads the page afresh for each of its tests. The games run in real time, on
the browser's own timers; only Chromium lets a test hold the page's clock
(virtual time), and its cases that do are skipped elsewhere, as is anything
else an engine cannot do (engines.Engine.cannot): the exit code is then 77,
CTest's skip."""

import argparse
import base64
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

import engines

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
window.lastKeyPrevented = {};
window.addEventListener("keydown", (e) => { window.lastKeyPrevented[e.key] = e.defaultPrevented; });
"""

BAR = ["Start(F2)", "    Your Score:", "0", "    Hi Score:", "0", "    Time:", "30"]


class PageCase(unittest.TestCase):
    """One browser for the case, the page loaded afresh for each test, and
    every test failed by what the page threw or logged as an error."""

    # What the engine must be able to do for the case to run at all.
    needs = ()
    # How its browser is started (engines.Engine.start).
    start_options = {}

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

    # What the page shows and holds.
    def state(self):
        return json.loads(self.engine.js("UTF8ToString(_probe_state())"))

    def bar(self):
        return self.engine.js("[...document.querySelectorAll('#MainMenu1 > *')]"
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
        image = self.canvas_pixels().convert("RGB")
        n = image.width // FIELD[0]
        return [(x // n, y // n) for y in range(0, FIELD[1] * n, n)
                for x in range(0, FIELD[0] * n, n) if image.getpixel((x, y)) == CYAN]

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


def nose_angle(pixels):
    """Where the ship points, read from its pixels: from the middle of the
    triangle to the pixel farthest from it, in degrees counter-clockwise
    from the right, as the screen shows it."""
    cx = sum(x for x, _ in pixels) / len(pixels)
    cy = sum(y for _, y in pixels) / len(pixels)
    x, y = max(pixels, key=lambda p: (p[0] - cx) ** 2 + (p[1] - cy) ** 2)
    return math.degrees(math.atan2(cy - y, x - cx)) % 360, (cx, cy)


class page(PageCase):
    def test_bar_face_and_start(self):
        p = self.engine
        self.assertEqual(self.bar(), BAR)
        roles = p.js("[document.getElementById('MainMenu1').getAttribute('role'),"
                     " getComputedStyle(document.getElementById('YourScore1')).whiteSpace,"
                     " document.querySelector('#New1 u').textContent,"
                     " document.getElementById('New1').accessKey,"
                     " document.getElementById('New1').tagName, document.title]")
        self.assertEqual(roles, ["menubar", "pre", "S", "s", "BUTTON", "Spindart"])
        self.assertFalse(self.start_greyed())

        # Before the first game the playfield is the face colour, all of it.
        face = self.face()
        shot = p.screenshot()
        left, top, width, height = self.field_box()
        colours = set(shot.crop((round(left), round(top), round(left + width),
                                 round(top + height))).getdata())
        self.assertEqual(len(colours), 1, colours)
        self.assertEqual("rgb(%d, %d, %d)" % colours.pop(), face)
        self.assertEqual(self.frames(), 0)

        # The icon and the manifest are there to be loaded.
        for href in p.js("[...document.querySelectorAll('link[rel~=icon], link[rel=manifest]')]"
                         ".map((l) => l.href)"):
            self.assertEqual(p.js("fetch(%s).then((r) => r.status)" % json.dumps(href)), 200, href)

        # A click starts a game; the numbers are the start values at once.
        p.click("#New1")
        self.assertTrue(self.start_greyed())
        # (A first target placed within reach of the ship is taken at once.)
        self.assertEqual((self.caption("N01"), self.caption("N03")),
                         (str(self.state()["score"]), "30"))
        p.wait_for("document.getElementById('N03').textContent == '29'", timeout=2)

        # While it runs, neither F2 nor a click starts another: the clock
        # goes on counting down and the frames go on.
        for start in (lambda: p.press("F2"), lambda: p.click("#New1")):
            frames = self.frames()
            start()
            time.sleep(0.1)
            self.assertTrue(self.start_greyed())
            self.assertGreater(self.frames(), frames)
            self.assertNotEqual(self.caption("N03"), "30")
        p.wait_for("document.getElementById('N03').textContent == '28'", timeout=2)

        # The game's keys do not reach the page: Space does not scroll.
        for key in (" ", "ArrowLeft", "ArrowRight", "F2"):
            p.press(key)
            self.assertTrue(p.js("window.lastKeyPrevented[%s]" % json.dumps(key)), key)
        self.assertEqual(p.js("window.scrollY"), 0)

    def test_f2_between_games_only_alone(self):
        p = self.engine
        for modifier in ("Alt", "Control", "Shift"):
            p.press("F2", modifiers=(modifier,))
        time.sleep(FRAME_MS * 3 / 1000)
        self.assertFalse(self.start_greyed())
        self.assertEqual(self.frames(), 0)
        p.press("F2")
        self.assertTrue(self.start_greyed())
        p.wait_for("window.puts > 0", timeout=1)

    def test_errors_are_caught(self):
        # What would fail every case is seen in this engine: a throw, a
        # rejection nobody handles, console.error, a file that is not
        # there and what the content policy refuses (an image from
        # elsewhere), each found by the test, and the game plays on.
        p = self.engine
        p.js("""setTimeout(() => { throw new Error('thrown-marker'); });
            Promise.reject(new Error('rejected-marker'));
            console.error('logged-marker');
            const missing = new Image();
            missing.src = 'missing-marker.png';
            document.body.append(missing);
            const foreign = new Image();
            foreign.src = 'http://refused-marker.invalid/x.png';
            document.body.append(foreign);""")
        markers = {"thrown-marker", "rejected-marker", "logged-marker", "missing-marker",
                   "content policy refused http://refused-marker"}
        seen = []
        deadline = time.monotonic() + 5
        while not all(any(m in e for e in seen) for m in markers) and time.monotonic() < deadline:
            time.sleep(0.05)
            seen += p.errors()
        self.assertEqual({m for m in markers if any(m in e for e in seen)}, markers, seen)
        p.press("F2")
        p.wait_for("window.puts > 0", timeout=1)


class play(PageCase):
    """A whole game in real time, on the browser's own timers, to its box;
    then the box's keys, and a second box after a game cut short."""

    def test_whole_game_and_the_box(self):
        p = self.engine
        started = time.monotonic()
        p.press("F2")
        self.assertTrue(self.start_greyed())
        time.sleep(0.2)
        before, centre = nose_angle(self.ship_pixels())
        self.assertAlmostEqual(before, 90, delta=5)

        # Space pushes it along its nose: up, away from the bottom edge.
        p.key("down", " ")
        time.sleep(0.3)
        p.key("up", " ")
        time.sleep(0.2)
        _, moved = nose_angle(self.ship_pixels())
        self.assertGreater(centre[1] - moved[1], 5)
        self.assertAlmostEqual(moved[0], centre[0], delta=1)

        # Left, held with the keyboard's repeats, turns the ship to the
        # left: a turn a frame, 15 degrees, for about five frames.
        self.hold("ArrowLeft", 0.12)
        time.sleep(0.1)
        turned, _ = nose_angle(self.ship_pixels())
        self.assertGreater(turned, before + 30)
        self.assertEqual(self.state()["turn"], TU_NONE)

        # The box, 30 s after the start.
        p.wait_for("document.getElementById('Box').open", timeout=GAME_SECONDS + 5, interval=0.01)
        elapsed = time.monotonic() - started
        # Never early; late only as far as a busy machine delays the ticks
        # (the exact count is the virtual-time case's).
        self.assertGreater(elapsed, GAME_SECONDS - 0.1)
        self.assertLess(elapsed, GAME_SECONDS + 2.5)
        self.assertEqual(self.caption("N03"), "0")
        self.assertFalse(self.start_greyed())
        s = self.state()
        self.assertEqual(p.js("document.getElementById('BoxText').textContent"),
                         BOX_TEXT % s["score"])
        self.assertEqual(p.js("[document.getElementById('BoxTitle').textContent,"
                              " document.activeElement.id]"), ["Spindart", "OK"])
        # The best score is on the bar before the box is.
        self.assertEqual((self.caption("N02"), self.caption("N01")),
                         (str(s["hiScore"]), str(s["score"])))
        self.assertGreaterEqual(s["hiScore"], s["score"])
        frames = self.frames()
        self.assertGreaterEqual(frames, GAME_SECONDS * SECOND_MS // FRAME_MS * 0.8)

        # Under the box the game's keys are dead, held or pressed: nothing
        # steers, no game starts, the clock stays at 0.
        for key in ("ArrowLeft", " ", "ArrowRight"):
            p.key("down", key)
            p.key("down", key)
        p.press("F2")
        time.sleep(0.3)
        self.assertTrue(self.box_open())
        after = self.state()
        self.assertEqual((after["turn"], after["thrustOff"], after["heading"]),
                         (s["turn"], s["thrustOff"], s["heading"]))
        self.assertEqual(self.caption("N03"), "0")
        self.assertFalse(self.start_greyed())
        for key in ("ArrowLeft", "ArrowRight"):
            p.key("up", key)
        self.assertTrue(self.box_open())
        self.assertEqual(self.frames(), frames)

        # Enter closes it, with Space still down (let go under the box, Space
        # would be the key of the button with the focus, OK, as the page
        # allows). Let go now, it does nothing.
        p.press("Enter")
        self.assertFalse(self.box_open())
        self.assertFalse(self.state()["boxOpen"])
        p.key("up", " ")
        time.sleep(0.1)
        self.assertEqual(self.frames(), frames)
        self.assertEqual(self.state()["thrustOff"], 1)
        self.assertFalse(self.start_greyed())

        # A game cut short to its box, which Esc closes. Then the keys are
        # the game's again, and the box's nothing more.
        p.press("F2")
        self.assertTrue(self.start_greyed())
        self.assertEqual(self.caption("N03"), str(GAME_SECONDS))
        p.js("_probe_set_time_left(1)")
        p.wait_for("document.getElementById('Box').open", timeout=3)
        self.assertEqual(self.caption("N03"), "0")
        frames = self.frames()
        p.press("Escape")
        self.assertFalse(self.box_open())
        self.assertFalse(self.state()["boxOpen"])
        p.press("Enter")
        time.sleep(0.1)
        self.assertFalse(self.start_greyed())
        self.assertEqual(self.frames(), frames)
        p.press("F2")
        self.assertTrue(self.start_greyed())


class focus(PageCase):
    def test_focus_loss_lets_go_of_held_keys(self):
        p = self.engine
        p.press("F2")
        for lose in ("window.dispatchEvent(new Event('blur'))",
                     "Object.defineProperty(document, 'hidden', {value: true, configurable: true});"
                     " document.dispatchEvent(new Event('visibilitychange'));"
                     " delete document.hidden"):
            p.key("down", "ArrowLeft")
            p.key("down", " ")
            self.assertEqual((self.state()["turn"], self.state()["thrustOff"]), (TU_LEFT, 0))
            p.js(lose)
            self.assertEqual((self.state()["turn"], self.state()["thrustOff"]), (TU_NONE, 1))
            # The frames go on, and none turns the ship.
            frames = self.frames()
            heading = self.state()["heading"]
            time.sleep(FRAME_MS * 4 / 1000)
            self.assertGreater(self.frames(), frames)
            self.assertEqual(self.state()["heading"], heading)
            # The keys come up where the page no longer listens.
            p.key("up", "ArrowLeft")
            p.key("up", " ")


class scale(PageCase):
    """The playfield at each screen ratio the engine can show: at the
    largest whole scale that fits the viewport, every pixel a whole block,
    with nothing blended, and the same pixels as the shared drawing's."""

    # Once at 1, twice at 1.5 and 2.
    viewport = (800, 600)

    def check_at(self, ratio):
        p = self.engine
        # The largest scale that fits: the window inside the viewport, and
        # the field one scale larger not, under a bar as high as this one.
        n, fits, larger_fits = p.wait_for("""(() => {
            const dpr = devicePixelRatio, canvas = document.getElementById('fg');
            // Fitted: the canvas as many pixels as its box covers on the screen.
            const box = canvas.getBoundingClientRect();
            if (!canvas.style.width || canvas.width != Math.round(box.width * dpr))
                return null;
            const n = Math.floor(canvas.width / 600);
            const form = document.getElementById('Form1').getBoundingClientRect();
            const bar = document.getElementById('MainMenu1').getBoundingClientRect().height * dpr;
            return n >= 1 && dpr == %s && [n,
                form.left >= 0 && form.top >= 0
                    && form.right <= innerWidth && form.bottom <= innerHeight,
                (n + 1) * 600 <= innerWidth * dpr && (n + 1) * 400 + bar <= innerHeight * dpr];
        })()""" % ratio)
        self.assertTrue(fits, "ratio %s: the window is not inside the viewport" % ratio)
        self.assertFalse(larger_fits, "ratio %s: scale %d fits, not only %d" % (ratio, n + 1, n))
        p.press("F2")
        time.sleep(FRAME_MS * 5 / 1000)
        self.hold("ArrowRight", FRAME_MS * 4 / 1000)
        p.key("down", " ")
        time.sleep(FRAME_MS * 20 / 1000)
        p.key("up", " ")
        time.sleep(FRAME_MS * 2 / 1000)  # a frame drawn with the key up
        self.hold_still()
        expected = self.expected_frame().resize((FIELD[0] * n, FIELD[1] * n), 0)

        # What the player sees: the screen's pixels where the canvas is.
        shot = p.screenshot()
        left, top, width, height = self.field_box()
        x0, y0 = round(left * ratio), round(top * ratio)
        seen = shot.crop((x0, y0, x0 + FIELD[0] * n, y0 + FIELD[1] * n))
        differing = sum(1 for a, b in zip(seen.getdata(), expected.getdata()) if a != b)
        self.assertEqual(differing, 0, "ratio %s: %d pixels differ" % (ratio, differing))
        # The canvas holds the same, each pixel n x n, with the screen's
        # pixels to itself; past the picture it is clear, the face shows.
        canvas = self.canvas_pixels()
        self.assertEqual((canvas.width, canvas.height),
                         (round(width * ratio), round(height * ratio)))
        self.assertEqual(canvas.crop((0, 0, FIELD[0] * n, FIELD[1] * n)).convert("RGB").tobytes(),
                         expected.tobytes())
        face = self.face()
        for box in ((FIELD[0] * n, 0, canvas.width, canvas.height),
                    (0, FIELD[1] * n, canvas.width, canvas.height)):
            margin = shot.crop((x0 + box[0], y0 + box[1], x0 + box[2], y0 + box[3]))
            for colour in set(margin.getdata()):
                self.assertEqual("rgb(%d, %d, %d)" % colour, face, "ratio %s" % ratio)
        return n

    def test_ratios(self):
        scales = {}
        for ratio in self.engine.ratios:
            with self.subTest(ratio=ratio):
                if ratio != 1:  # the page is open at 1 already
                    self.open(ratio)
                scales[ratio] = self.check_at(ratio)
        # A screen with more pixels gets larger blocks, never smaller.
        self.assertEqual(list(scales.values()), sorted(scales.values()))


# Screens the page is fitted to, in CSS pixels at a device pixel ratio, and
# the scale the field gets there: the largest whole one at which the bar,
# the field and (on a touch screen) the buttons beside or under it fit.
FIT_SCREENS = [
    # name, width, height, ratio, touch, scale
    ("laptop 1366x768", 1366, 768, 1, False, 1),
    ("full HD", 1920, 1080, 1, False, 2),
    ("full HD at 125 %", 1536, 864, 1.25, False, 2),
    ("tablet 1024x768", 1024, 768, 2, True, 2),
    ("phone on its side", 844, 390, 3, True, 2),
    ("phone upright", 390, 844, 3, True, 1),
]


class fit(PageCase):
    """The window at any screen size: centred, at the largest whole scale
    that fits, every game pixel an n x n block on the screen, no scrolling,
    the touch buttons off the field, the box over the field's centre; and
    fitted again as the viewport turns or grows."""

    def layout(self):
        """The page's boxes in CSS pixels, and the room the window may take
        (the viewport less the touch buttons, where they show)."""
        return self.engine.js("""(() => {
            const box = (e) => { const r = e.getBoundingClientRect();
                                 return [r.left, r.top, r.right, r.bottom]; };
            const touch = getComputedStyle(document.getElementById('Touch')).display != 'none';
            const buttons = touch ? [...document.querySelectorAll('#Touch button')].map(box) : [];
            let room = [0, 0, innerWidth, innerHeight];
            if (touch && innerHeight > innerWidth)
                room[3] = Math.min(...buttons.map((b) => b[1])) - 12;
            else if (touch) {
                // As wide a margin on both sides, for the wider of the two
                // groups of buttons: the window stays in the middle.
                const side = Math.max(
                    ...[...document.querySelectorAll('#Steer button')]
                        .map((b) => b.getBoundingClientRect().right + 12),
                    ...[...document.querySelectorAll('#Act button')]
                        .map((b) => innerWidth - b.getBoundingClientRect().left + 12));
                room = [side, 0, innerWidth - side, innerHeight];
            }
            const canvas = document.getElementById('fg');
            return {form: box(document.getElementById('Form1')), field: box(canvas),
                    bar: document.getElementById('MainMenu1').getBoundingClientRect().height,
                    pixels: [canvas.width, canvas.height], buttons, room, touch,
                    ratio: devicePixelRatio, viewport: [innerWidth, innerHeight],
                    scroll: [document.scrollingElement.scrollWidth,
                             document.scrollingElement.scrollHeight]};
        })()""")

    def fitted(self, ratio, n=None):
        """Waits until the canvas holds as many pixels as its box covers,
        at the ratio (and the scale) asked; returns the layout then."""
        condition = ("devicePixelRatio == %s && document.getElementById('fg').width"
                     " == Math.round(document.getElementById('fg').getBoundingClientRect().width"
                     " * devicePixelRatio)" % ratio)
        if n is not None:
            condition += " && Math.floor(document.getElementById('fg').width / 600) == %d" % n
        self.engine.wait_for(condition, timeout=5)
        return self.layout()

    def check_layout(self, name, layout):
        """Centred in its room, inside the viewport, no scrolling, the
        largest whole scale, nothing over the field. Returns the scale."""
        ratio = layout["ratio"]
        n = layout["pixels"][0] // FIELD[0]
        fl, ft, fr, fb = layout["form"]
        rl, rt, rr, rb = layout["room"]
        # Whole screen pixels from a whole CSS pixel on: a few CSS pixels'
        # leeway at ratios such as 1.25, where only every fourth is one.
        leeway = 4
        self.assertLessEqual(abs((fl + fr) / 2 - (rl + rr) / 2), leeway, name + ": not centred across")
        self.assertLessEqual(abs((ft + fb) / 2 - (rt + rb) / 2), leeway, name + ": not centred down")
        self.assertTrue(fl >= rl and ft >= rt and fr <= rr and fb <= rb,
                        "%s: the window %s is not inside its room %s" % (name, layout["form"], layout["room"]))
        self.assertLessEqual(layout["scroll"][0], layout["viewport"][0], name + ": scrolls across")
        self.assertLessEqual(layout["scroll"][1], layout["viewport"][1], name + ": scrolls down")
        larger = n + 1
        self.assertTrue(larger * FIELD[0] > (rr - rl) * ratio
                        or larger * FIELD[1] + layout["bar"] * ratio > (rb - rt) * ratio,
                        "%s: scale %d fits, not only %d" % (name, larger, n))
        field = layout["field"]
        for b in layout["buttons"]:
            self.assertTrue(b[2] <= field[0] or b[0] >= field[2] or b[3] <= field[1] or b[1] >= field[3],
                            "%s: a touch button %s over the field %s" % (name, b, field))
            self.assertTrue(b[0] >= 0 and b[1] >= 0 and b[2] <= layout["viewport"][0]
                            and b[3] <= layout["viewport"][1], "%s: a touch button off the screen" % name)
        return n

    def check_blocks(self, name, layout, n):
        """The screen's pixels where the field is: the shared drawing's
        frame, every pixel an n x n block, nothing blended."""
        ratio = layout["ratio"]
        expected = self.expected_frame().resize((FIELD[0] * n, FIELD[1] * n), 0)
        shot = self.engine.screenshot()
        x0, y0 = round(layout["field"][0] * ratio), round(layout["field"][1] * ratio)
        self.assertLess(max(abs(x0 - layout["field"][0] * ratio), abs(y0 - layout["field"][1] * ratio)),
                        0.01, name + ": the field does not start on a screen pixel")
        seen = shot.crop((x0, y0, x0 + FIELD[0] * n, y0 + FIELD[1] * n))
        self.assertEqual(seen.tobytes(), expected.tobytes(),
                         "%s: the field's pixels are not the frame's at %d x %d" % (name, n, n))

    def check_box(self, name, touch):
        """The game cut short: the box opens over the field's centre, and
        OK (tapped on a touch screen) closes it."""
        p = self.engine
        p.js("_probe_set_time_left(1); _probe_tick_second()")
        self.assertTrue(self.box_open())
        box, field = p.js("""[document.getElementById('Box'), document.getElementById('fg')]
            .map((e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; })""")
        self.assertLessEqual(abs((box[0] + box[2]) / 2 - (field[0] + field[2]) / 2), 1,
                             "%s: the box %s is not over the field %s" % (name, box, field))
        self.assertLessEqual(abs((box[1] + box[3]) / 2 - (field[1] + field[3]) / 2), 1,
                             "%s: the box %s is not over the field %s" % (name, box, field))
        if touch:
            p.touch("#OK")
            p.touch()
        else:
            p.press("Enter")
        self.assertFalse(self.box_open(), name)
        self.assertFalse(self.state()["boxOpen"], name)

    def test_screens(self):
        p = self.engine
        tried = 0
        for name, width, height, ratio, touch, scale in FIT_SCREENS:
            if not p.can_show(ratio) or (touch and "touch" in p.cannot):
                continue
            tried += 1
            with self.subTest(screen=name):
                p.open(width, height, ratio=ratio, before_load=COUNT_PUTS)
                p.wait_for("typeof calledRun !== 'undefined' && calledRun")
                if touch:
                    # The first touch shows the buttons: one on Start.
                    p.touch((1, 1))
                    p.touch()
                    p.wait_for("getComputedStyle(document.getElementById('Touch')).display != 'none'",
                               timeout=2)
                layout = self.fitted(ratio)
                n = self.check_layout(name, layout)
                self.assertEqual(n, scale, name)
                if touch:
                    p.touch("#TouchStart")
                    p.touch()
                else:
                    p.press("F2")
                self.assertTrue(self.start_greyed(), name)
                # A frame with the ship and its target, held still.
                self.hold_still()
                self.check_blocks(name, layout, n)
                self.check_box(name, touch)
        self.assertGreater(tried, 0)

    def test_fitted_again(self):
        """The viewport grows, turns, or its ratio changes, with the page
        kept: fitted again each time, and the page never scrolls."""
        p = self.engine
        p.press("F2")
        steps = [(1366, 768, 1, 1), (1920, 1080, 1, 2)]
        if "live_ratio" not in p.cannot:
            # The same screen at 125 %, a phone turned, a window moved to
            # a screen of twice the pixels.
            steps += [(1536, 864, 1.25, 2), (844, 390, 3, 2), (390, 844, 3, 1), (800, 600, 2, 2)]
        for width, height, ratio, scale in steps:
            with self.subTest(viewport=(width, height, ratio)):
                p.set_viewport(width, height, ratio)
                self.fitted(ratio, scale)
                # The browser tells the page of the change when it has made
                # it: the window is placed anew by then.
                name = "%dx%d at %s" % (width, height, ratio)
                deadline = time.monotonic() + 3
                while True:
                    try:
                        self.check_layout(name, self.layout())
                        break
                    except AssertionError:
                        if time.monotonic() > deadline:
                            raise
                        time.sleep(0.05)
        # The game played on through it all.
        self.assertTrue(self.start_greyed())


class touch(PageCase):
    """Fingers on the screen, several at once: the page hears each, and the
    game's touch buttons are held while a finger stays on them."""

    needs = ("touch",)

    def test_fingers_held_together(self):
        p = self.engine
        # Each event with the fingers it is about; a move that moved nothing
        # (Firefox sends some) tells the page nothing.
        p.js("""window.touchLog = [];
            const at = {};
            for (const kind of ['touchstart', 'touchmove', 'touchend'])
                addEventListener(kind, (e) => {
                    const changed = [];
                    for (const t of e.changedTouches) {
                        const xy = [Math.round(t.clientX), Math.round(t.clientY)];
                        if (kind != 'touchmove' || String(at[t.identifier]) != String(xy))
                            changed.push(xy);
                        at[t.identifier] = xy;
                    }
                    if (changed.length)
                        touchLog.push([kind, e.touches.length, changed]);
                });""")
        left, top, width, height = self.field_box()
        a, b, c = ((round(left + width * f), round(top + height / 2)) for f in (0.2, 0.5, 0.8))
        b2 = (b[0], b[1] + 40)
        for fingers, event in (((a,), ["touchstart", 1, [a]]),
                               ((a, b), ["touchstart", 2, [b]]),
                               ((a, b2), ["touchmove", 2, [b2]]),
                               ((None, b2), ["touchend", 1, [a]]),
                               ((c, b2), ["touchstart", 2, [c]]),
                               ((c,), ["touchend", 1, [b2]]),
                               ((), ["touchend", 0, [c]])):
            with self.subTest(fingers=fingers):
                p.touch(*fingers)
                kind, count, where = event
                self.assertEqual(p.js("touchLog.pop()"), [kind, count, [list(xy) for xy in where]])
                self.assertEqual(p.js("touchLog"), [])
        # The playfield is no button: no game started.
        self.assertFalse(self.start_greyed())
        self.assertEqual(self.frames(), 0)

    def test_buttons_held_by_fingers(self):
        p = self.engine
        shown = "getComputedStyle(document.getElementById('Touch')).display != 'none'"
        # No buttons for a mouse; the first touch anywhere shows them, and
        # the window makes room for them.
        self.assertFalse(p.js(shown))
        left, top, width, height = self.field_box()
        p.touch((left + width / 2, top + height / 2))
        p.touch()
        p.wait_for(shown, timeout=2)
        field = self.field_box()
        fl, ft, fw, fh = field
        for button in ("#TouchLeft", "#TouchRight", "#TouchThrust"):
            x, y = p.centre(button)
            self.assertFalse(fl <= x <= fl + fw and ft <= y <= ft + fh, button + " over the field")
        self.assertEqual(p.js("[...document.querySelectorAll('#Touch button')]"
                              ".map((b) => b.textContent)"), ["Left", "Right", "Thrust", "Start"])
        self.assertFalse(self.start_greyed())

        # Start starts a game, as F2 does.
        p.touch("#TouchStart")
        p.touch()
        self.assertTrue(self.start_greyed())
        p.wait_for("window.puts > 0", timeout=1)

        # Each button held as long as a finger is on it, several at once.
        for fingers, turn, thrust_off in ((("#TouchLeft",), TU_LEFT, 1),
                                          (("#TouchLeft", "#TouchThrust"), TU_LEFT, 0),
                                          ((None, "#TouchThrust"), TU_NONE, 0),
                                          (("#TouchRight", "#TouchThrust"), TU_RIGHT, 0),
                                          (("#TouchRight",), TU_RIGHT, 1),
                                          ((), TU_NONE, 1)):
            with self.subTest(fingers=fingers):
                p.touch(*fingers)
                s = self.state()
                self.assertEqual((s["turn"], s["thrustOff"]), (turn, thrust_off))
        # A finger held turns the ship frame after frame; slid off its
        # button onto the field, it lets go.
        heading = self.state()["heading"]
        p.touch("#TouchLeft")
        time.sleep(FRAME_MS * 4 / 1000)
        self.assertNotEqual(self.state()["heading"], heading)
        p.touch((field[0] + field[2] / 2, field[1] + field[3] / 2))
        self.assertEqual(self.state()["turn"], TU_NONE)
        heading = self.state()["heading"]
        time.sleep(FRAME_MS * 3 / 1000)
        self.assertEqual(self.state()["heading"], heading)
        p.touch()

        # Fingers held as the page loses the focus, or is hidden, let go;
        # lifted later, they tell nothing, and the next touch holds again.
        held = ("(() => { const s = JSON.parse(UTF8ToString(_probe_state()));"
                " return s.turn == %d && !s.thrustOff; })()" % TU_RIGHT)
        for lose in ("window.dispatchEvent(new Event('blur'))",
                     "Object.defineProperty(document, 'hidden', {value: true, configurable: true});"
                     " document.dispatchEvent(new Event('visibilitychange'));"
                     " delete document.hidden"):
            with self.subTest(lose=lose):
                p.touch("#TouchRight", "#TouchThrust")
                p.wait_for(held, timeout=2)
                p.js(lose)
                s = self.state()
                self.assertEqual((s["turn"], s["thrustOff"]), (TU_NONE, 1))
                p.touch()
        p.touch("#TouchRight", "#TouchThrust")
        p.wait_for(held, timeout=2)
        p.touch()
        # None of it scrolled, zoomed or selected anything.
        self.assertEqual(p.js("[scrollX, scrollY, window.visualViewport ? visualViewport.scale : 1,"
                              " getSelection().toString()]"), [0, 0, 1, ""])

    def test_fingers_steer_exactly_as_keys(self):
        """Left and Thrust held by two fingers for some frames move the ship
        exactly as the keys held for the same frames do. The frames are
        stepped by hand with the timers stopped, so the counts are exact in
        any engine; the ship's motion draws no random numbers, so the
        targets, placed at random, do not matter."""
        p = self.engine

        def run(hold, let_go):
            self.open()
            p.js("document.getElementById('New1').click(); _probe_stop_timers()")
            self.assertTrue(self.start_greyed())
            # Input reaches the page in its own time (in Firefox after the
            # actions have returned): the frames are stepped once it has.
            hold()
            p.wait_for("(() => { const s = JSON.parse(UTF8ToString(_probe_state()));"
                       " return s.turn == %d && !s.thrustOff; })()" % TU_LEFT, timeout=2)
            p.js("_probe_step_frames(12)")
            held = self.state()
            let_go()
            p.wait_for("(() => { const s = JSON.parse(UTF8ToString(_probe_state()));"
                       " return s.turn == %d && s.thrustOff; })()" % TU_NONE, timeout=2)
            p.js("_probe_step_frames(8)")
            s = self.state()
            return [[m[k] for k in ("heading", "shipX", "shipY", "velX", "velY", "turn", "thrustOff")]
                    for m in (held, s)]

        def fingers_down():
            p.touch((1, 1))  # the first touch shows the buttons
            p.touch()
            p.wait_for("getComputedStyle(document.getElementById('Touch')).display != 'none'",
                       timeout=2)
            p.touch("#TouchLeft", "#TouchThrust")

        by_keys = run(lambda: (p.key("down", "ArrowLeft"), p.key("down", " ")),
                      lambda: (p.key("up", "ArrowLeft"), p.key("up", " ")))
        by_fingers = run(fingers_down, lambda: p.touch())
        self.assertEqual(by_fingers, by_keys)
        # It did turn and thrust, and let go.
        self.assertEqual(by_keys[0][5:], [TU_LEFT, 0])
        self.assertEqual(by_keys[1][5:], [TU_NONE, 1])
        self.assertNotEqual(by_keys[1][3:5], [0, 0])


class mouse(PageCase):
    """The touch buttons and a mouse. They never show for a mouse alone;
    where a screen has both (a laptop with a touch screen), a mouse pressed
    on one holds it as a finger does. WebKitGTK turns touch into the mouse,
    so this is what its touch amounts to."""

    def test_no_buttons_for_a_mouse_and_a_press_holds(self):
        p = self.engine
        shown = "getComputedStyle(document.getElementById('Touch')).display != 'none'"
        left, top, width, height = self.field_box()
        p.click("#fg")
        p.click("#New1")
        self.assertTrue(self.start_greyed())
        self.assertFalse(p.js(shown), "buttons shown for a mouse")
        p.js("document.documentElement.classList.add('touch'); dispatchEvent(new Event('resize'))")
        p.wait_for(shown, timeout=2)
        p.mouse("down", "#TouchLeft")
        self.assertEqual(self.state()["turn"], TU_LEFT)
        heading = self.state()["heading"]
        time.sleep(FRAME_MS * 4 / 1000)
        self.assertNotEqual(self.state()["heading"], heading)
        p.mouse("up")
        self.assertEqual(self.state()["turn"], TU_NONE)
        self.assertFalse(p.js("document.activeElement && document.activeElement.closest('#Touch') !== null"),
                         "a pressed button kept the focus, where Space or Enter would press it")


class virtual_time(PageCase):
    """The page's clock held by the test: a whole game frame by frame."""

    needs = ("virtual_time",)

    def test_a_whole_game_frame_by_frame(self):
        p = self.engine.page
        started = time.monotonic()
        # A game started half a frame before the test's time steps: no tick
        # falls due just where a step ends, where the browser may take it
        # now or next time.
        p.pause_time()
        self.engine.press("F2")
        p.advance(FRAME_MS // 2)
        # Every frame due up to the clock's 30th second, the one due at the
        # same instant as that second included: the frame timer was started
        # first, so its tick runs first, and then the game is over.
        last_frame = GAME_SECONDS * SECOND_MS // FRAME_MS
        p.advance(GAME_SECONDS * SECOND_MS - FRAME_MS)
        self.assertEqual(self.frames(), last_frame - 1)
        self.assertEqual(self.caption("N03"), "1")
        self.assertFalse(self.box_open())
        p.advance(FRAME_MS)
        self.assertTrue(self.box_open())
        self.assertEqual(self.frames(), last_frame)
        p.advance(SECOND_MS * 3)
        self.assertEqual((self.frames(), self.caption("N03")), (last_frame, "0"))
        self.assertLess(time.monotonic() - started, 3)
        self.engine.click("#OK")
        self.assertFalse(self.box_open())
        # The last frame stays until the next game's first.
        self.assertEqual(self.frames(), last_frame)


class hidden_tab(PageCase):
    """The browser's own hiding: another tab in front, then the page frozen."""

    needs = ("lifecycle",)

    def test_a_hidden_tab_keeps_the_game_sound(self):
        # Timers there are as slow as the browser makes them; the game only
        # goes slower.
        browser, p = self.engine.browser, self.engine.page
        self.engine.press("F2")
        self.engine.key("down", "ArrowLeft")
        time.sleep(0.2)
        other, other_page = browser.new_page()
        browser.activate(other)
        self.engine.wait_for("document.hidden")
        self.assertEqual(self.state()["turn"], TU_NONE)
        time.sleep(1.2)
        s = self.state()
        self.assertEqual(self.caption("N03"), str(s["timeLeft"]))
        self.assertLess(s["timeLeft"], GAME_SECONDS)
        # Frozen, as a browser may do to a tab long in the background: no
        # tick comes, and none is made up for on return.
        p.send("Page.setWebLifecycleState", state="frozen")
        frozen_at = self.frames()
        time.sleep(1.0)
        p.send("Page.setWebLifecycleState", state="active")
        self.assertLessEqual(self.frames() - frozen_at, 1)
        other_page.close()
        browser.activate(browser.targets()[-1]["id"])
        resumed = self.frames()
        time.sleep(0.3)
        self.assertLessEqual(self.frames() - resumed, 0.3 * 1000 / FRAME_MS + 2)
        self.assertTrue(self.start_greyed())


class reader(PageCase):
    """What a screen reader is told: the bar's numbers named with their
    labels, the labels not read twice, the playfield a picture, the box a
    dialog; the score said unasked, politely, the time only when asked."""

    needs = ("located",)

    def found(self, role, name):
        return self.engine.located(role, name)

    def test_found_by_role_and_name(self):
        """As a screen reader's list of the page's parts finds them, in
        every engine that can tell."""
        p = self.engine
        table = [("menubar", "Spindart", ["MainMenu1"]),
                 ("menuitem", "Start(F2)", ["New1"]),
                 ("group", "Your Score: 0", ["N01"]),
                 ("group", "Hi Score: 0", ["N02"]),
                 ("group", "Time: 30", ["N03"]),
                 ("image", "Playfield", ["fg"])]
        for role, name, ids in table:
            self.assertEqual(self.found(role, name), ids, (role, name))
        # The labels are not read on their own, with their spaces or without.
        for label in ("Your Score:", "    Your Score:", "Time:"):
            self.assertEqual(self.found("menuitem", label), [], label)
        p.press("F2")
        p.wait_for("document.getElementById('N03').textContent == '29'", timeout=3)
        self.assertEqual(self.found("group", "Time: 29"), ["N03"])
        p.js("_probe_set_time_left(1)")
        p.wait_for("document.getElementById('Box').open", timeout=3)
        self.assertEqual(self.found("dialog", "Spindart"), ["Box"])

    def read(self, selector):
        return self.engine.accessible(selector)

    def names(self):
        return [self.read(s)["name"] for s in ("#New1", "#N01", "#N02", "#N03")]

    def said(self):
        return self.engine.js("document.getElementById('Said').textContent")

    def test_the_bar_the_field_and_the_box_as_heard(self):
        ENGINE.require("accessibility")
        p = self.engine
        bar = self.read("#MainMenu1")
        self.assertEqual((bar["role"], bar["name"]), ("menubar", "Spindart"))
        self.assertEqual(self.names(), ["Start(F2)", "Your Score: 0", "Hi Score: 0", "Time: 30"])
        start = self.read("#New1")
        self.assertEqual((start["role"], start.get("disabled", False)), ("menuitem", False))
        for number in ("#N01", "#N02", "#N03"):
            # Named, and nothing to press.
            self.assertEqual(self.read(number)["role"], "group", number)
        for label in ("#YourScore1", "#HiScore1", "#Time1"):
            self.assertTrue(self.read(label)["ignored"], label)
        field = self.read("#fg")
        self.assertEqual((field["role"], field["name"]), ("image", "Playfield"))
        # Said unasked: the score, politely; never the time.
        said = self.read("#Said")
        self.assertEqual((said.get("live"), said.get("atomic")), ("polite", True))
        self.assertEqual(p.js("[...document.querySelectorAll('[aria-live]')].map((e) => e.id)"),
                         ["Said"])

        p.press("F2")
        self.assertTrue(self.read("#New1")["disabled"])
        p.wait_for("document.getElementById('N03').textContent == '29'", timeout=3)
        self.assertEqual(self.read("#N03")["name"], "Time: 29")
        score = self.state()["score"]
        p.js("_probe_target_on_ship()")
        p.wait_for("document.getElementById('N01').textContent == '%d'" % (score + 1), timeout=2)
        self.assertEqual(self.read("#N01")["name"], "Your Score: %d" % (score + 1))
        self.assertEqual(self.said(), "Your Score: %d" % (score + 1))
        p.wait_for("document.getElementById('N03').textContent == '28'", timeout=3)
        self.assertEqual(self.said(), "Your Score: %d" % (score + 1), "the time was said")

        # The box: a dialog named as its title, its text its description,
        # the Japanese line alone marked Japanese.
        p.js("_probe_set_time_left(1)")
        p.wait_for("document.getElementById('Box').open", timeout=3)
        score = self.state()["score"]
        box = self.read("#Box")
        self.assertEqual((box["role"], box["name"]), ("dialog", "Spindart"))
        self.assertEqual(box["description"].split(), (BOX_TEXT % score).split())
        self.assertEqual(p.js("[...document.querySelectorAll('#Box [lang]')]"
                              ".map((e) => [e.lang, e.textContent])"), [["ja", "時間切れ～"]])
        self.assertEqual(p.js("document.getElementById('BoxText').closest('[lang]').lang"), "en")
        # The page under the box is out of reach until it closes.
        self.assertIsNone(self.read("#N03")["name"])
        p.press("Enter")
        self.assertFalse(self.read("#New1").get("disabled", False))
        self.assertEqual(self.names()[1:], ["Your Score: %d" % score, "Hi Score: %d" % score,
                                            "Time: 0"])

# The page's service worker and what it keeps: the caches of this folder's
# page, each with the files in it, and whether the page is in its hands.
WORKER = "spindart-worker.js"
KEPT = """(async () => {
    const scope = (await navigator.serviceWorker.ready).scope;
    const names = (await caches.keys()).filter((n) => n.startsWith('spindart ' + scope + ' '));
    const files = [];
    for (const name of names)
        for (const request of await (await caches.open(name)).keys())
            files.push(request.url.slice(scope.length));
    return {scope: scope, names: names, files: files.sort(),
            controlled: navigator.serviceWorker.controller !== null};
})()"""


def folder_files(folder):
    """What a worker keeps of a page's folder: every file but itself."""
    return sorted(os.path.relpath(os.path.join(top, name), folder)
                  for top, _, names in os.walk(folder) for name in names if name != WORKER)


def build_of(folder):
    """The build's name in the folder's worker: the version and the hash."""
    with open(os.path.join(folder, WORKER), encoding="utf-8") as f:
        return f.read().split('const BUILD = "', 1)[1].split('"', 1)[0]


class WorkerCase(PageCase):
    """The page as a visitor meets it again: kept by its service worker."""

    needs = ("workers",)

    def kept(self, names=1, timeout=20):
        """What the worker keeps, once it keeps `names` caches (or the one
        named) and has the page in its hands."""
        want = ("k.names.length == %d" % names if isinstance(names, int)
                else "JSON.stringify(k.names) == %s" % json.dumps(json.dumps([names])))
        return self.engine.wait_for("%s.then((k) => k.controlled && %s ? k : null)" % (KEPT, want),
                                    timeout=timeout)

    def play_to_the_box(self):
        """A game from F2, cut short after its first second, to its box,
        which Enter closes."""
        p = self.engine
        p.press("F2")
        self.assertTrue(self.start_greyed())
        p.wait_for("document.getElementById('N03').textContent == '29'", timeout=3)
        p.js("_probe_set_time_left(1)")
        p.wait_for("document.getElementById('Box').open", timeout=3)
        self.assertEqual(p.js("document.getElementById('BoxText').textContent"),
                         BOX_TEXT % self.state()["score"])
        p.press("Enter")
        self.assertFalse(self.box_open())

    def offline_errors(self):
        """The errors of pages opened offline, less the one the tests'
        own recorder (never kept, the site being gone) makes."""
        return [e for e in self.engine.errors() if engines.PRELUDE_PATH not in e]


class offline(WorkerCase):
    """Play with the network gone, and a new build over an old one."""

    def test_plays_a_whole_game_offline_after_a_visit(self):
        p = self.engine
        kept = self.kept()
        # Every file of the page, under this build's name.
        self.assertEqual(kept["files"], folder_files(SITE))
        self.assertEqual(kept["names"], ["spindart %s %s" % (self.site.url, build_of(SITE))])
        self.site.go_offline()
        try:
            self.open(recorder=False)
            self.assertEqual(self.bar(), BAR)
            self.play_to_the_box()
            self.assertEqual(self.offline_errors(), [])
        finally:
            self.site.go_online()

    def test_a_new_build_replaces_the_old(self):
        # A copy of the page, served at an origin of its own, rebuilt in
        # place as a host updates its files: the style changes, and the
        # worker is written again by the build's own step.
        p = self.engine
        root = tempfile.mkdtemp(prefix="spindart-update-")
        folder = os.path.join(root, "site")
        shutil.copytree(SITE, folder)
        site = engines.Site(folder, driver_evals=ENGINE.driver_evals)
        own_site, p.site = p.site, site
        try:
            self.open()
            old = build_of(folder)
            self.assertEqual(self.kept()["names"], ["spindart %s %s" % (site.url, old)])
            marker = "/* the next build */"
            with open(os.path.join(folder, "spindart.css"), "a", encoding="utf-8") as f:
                f.write("\n%s\n" % marker)
            subprocess.run(["cmake", "-DFOLDER=" + folder,
                            "-DTEMPLATE=" + os.path.join(SOURCE, "web", "page", WORKER + ".in"),
                            "-DVERSION=" + old.split("-")[0],
                            "-P", os.path.join(SOURCE, "cmake", "WebWorker.cmake")], check=True)
            new = build_of(folder)
            self.assertNotEqual(new, old)

            # The next visit is still the old build, whole, and it learns
            # of the new one, which takes over and drops the old cache: the
            # game started on the old files plays on.
            style = "fetch('spindart.css').then((r) => r.text())"
            self.open()
            self.assertNotIn(marker, p.js(style))
            p.press("F2")
            kept = self.kept("spindart %s %s" % (site.url, new))
            self.assertEqual(kept["files"], folder_files(folder))
            frames = self.frames()
            p.wait_for("window.puts > %d" % (frames + 3), timeout=2)
            self.assertTrue(self.start_greyed())
            self.assertEqual(self.engine.errors(), [])

            # The visit after is the new build's, from its cache.
            self.open()
            self.assertIn(marker, p.js(style))
            site.go_offline()
            try:
                self.open(recorder=False)
                self.assertIn(marker, p.js(style))
                self.play_to_the_box()
                self.assertEqual(self.offline_errors(), [])
            finally:
                site.go_online()
        finally:
            p.site = own_site
            site.close()
            shutil.rmtree(root, ignore_errors=True)


class without_workers(WorkerCase):
    """The page where no worker can keep it: Firefox with workers turned
    off, Chromium from a file. It plays all the same, and asks for none."""

    needs = ("no_workers",)
    start_options = {"workers": False}

    def open(self, ratio=1, path="", recorder=True):
        # From a file the tests' server, and so its recorder, has no part.
        super().open(ratio, path,
                     recorder=recorder and not getattr(self.engine, "from_files", False))

    def test_plays_with_no_worker(self):
        p = self.engine
        self.assertEqual(self.bar(), BAR)
        self.assertFalse(p.js("'serviceWorker' in navigator && navigator.serviceWorker.controller"
                              " !== null"))
        self.play_to_the_box()
        time.sleep(0.3)  # after the load: the page's try at a worker, had it made one
        self.assertEqual(p.js("'serviceWorker' in navigator ? navigator.serviceWorker"
                              ".getRegistrations().then((r) => r.length, () => 0) : 0"), 0)

class download(WorkerCase):
    """The zip for game sites, unpacked into a folder below a site's root:
    the page plays from there, and offline, its worker keeping to it."""

    def setUp(self):
        if ZIP is None:
            self.skipTest("no --zip given")
        with zipfile.ZipFile(ZIP) as archive:
            names = archive.namelist()
            self.root = tempfile.mkdtemp(prefix="spindart-zip-")
            self.folder = os.path.join(self.root, "games", "spindart")
            archive.extractall(self.folder)
        # index.html at its root, and nothing the page does not load.
        self.assertIn("index.html", names)
        self.assertEqual(sorted(names), sorted(folder_files(self.folder) + [WORKER]))
        self.own_site = self.engine.site
        self.engine.site = self.site = engines.Site(self.root, driver_evals=ENGINE.driver_evals)
        self.open(path="games/spindart/")

    def tearDown(self):
        try:
            super().tearDown()
        finally:
            self.engine.site = self.own_site
            self.site.close()
            shutil.rmtree(self.root, ignore_errors=True)

    def test_plays_from_a_folder_below_the_root(self):
        p = self.engine
        self.assertEqual(self.bar(), BAR)
        p.press("F2")
        p.wait_for("document.getElementById('N03').textContent == '29' && window.puts > 10",
                   timeout=3)
        kept = self.kept()
        scope = self.site.url + "games/spindart/"
        self.assertEqual(kept["scope"], scope)
        self.assertEqual(kept["names"], ["spindart %s %s" % (scope, build_of(self.folder))])
        self.assertEqual(kept["files"], folder_files(self.folder))
        self.site.go_offline()
        try:
            self.open(path="games/spindart/", recorder=False)
            p.press("F2")
            p.wait_for("document.getElementById('N03').textContent == '29'", timeout=3)
            self.assertTrue(self.start_greyed())
            self.assertEqual(self.offline_errors(), [])
        finally:
            self.site.go_online()


class install(WorkerCase):
    """What a browser asks of a page it offers to install as an app, and
    the page in an app's own window (standalone: no browser bar)."""

    needs = ("workers", "install")

    def test_installable_and_standalone(self):
        page = self.engine.page
        self.kept()
        self.assertEqual(page.send("Page.getInstallabilityErrors")["installabilityErrors"], [])
        manifest = page.send("Page.getAppManifest")
        self.assertEqual(manifest["errors"], [])
        data = json.loads(manifest["data"])
        self.assertEqual((data["name"], data["short_name"], data["display"], data["start_url"]),
                         ("Spindart", "Spindart", "standalone", "./"))
        self.assertLessEqual({"192x192", "512x512"}, {i["sizes"] for i in data["icons"]})

        # As an app on a phone, standing, the whole screen the page's: the
        # window is fitted and nothing scrolls. (Headless Chromium shows
        # no browser bar in any mode, and will not report the app's
        # display mode; the page has nothing of its own for it.) The
        # picture is left for a look.
        self.engine.set_viewport(390, 844, 3)
        self.engine.wait_for("(() => { const r = document.getElementById('Form1')"
                             ".getBoundingClientRect(); return r.right <= innerWidth"
                             " && r.bottom <= innerHeight && r.left >= 0; })()", timeout=3)
        self.assertEqual(self.engine.js("[scrollX, scrollY, document.documentElement.scrollWidth"
                                        " <= innerWidth]"), [0, 0, True])
        shot = os.path.join(tempfile.gettempdir(), "spindart-standalone.png")
        self.engine.screenshot().save(shot)
        print("standalone, 390 x 844 at 3: %s" % shot)

if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--engine", choices=engines.NAMES, default="chromium")
    parser.add_argument("--site", required=True)
    parser.add_argument("--zip", help="the page's zip for game sites (the download case)")
    parser.add_argument("case")
    args = parser.parse_args()
    SITE = args.site
    ZIP = args.zip
    ENGINE = engines.load(args.engine)
    result = unittest.main(argv=[sys.argv[0], "-v", args.case], exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(SKIPPED if result.skipped and len(result.skipped) >= result.testsRun else 0)
