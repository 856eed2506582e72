#!/usr/bin/python3
"""The page played in headless Chromium over the DevTools protocol.

    browser_tests.py --site FOLDER CASE

FOLDER is the tests' copy of the page (its program has a probe for the
game's state and the frame the shared drawing makes of it). Each CASE starts
its own browser. Most run under virtual time, where the page's timers fire
exactly on their beat and only as far as the test lets time run: a whole
game takes well under a second and every count is exact. One game runs in
real time, on the browser's own clock."""

import argparse
import base64
import json
import math
import sys
import time
import unittest

import chromium

SITE = None

GAME_SECONDS = 30
FRAME_MS = 30
SECOND_MS = 1000
FIELD = (600, 400)
CYAN, RED, BLACK = (0, 255, 255), (255, 0, 0), (0, 0, 0)
TU_LEFT, TU_NONE = 0, 2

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
    """A browser with the page loaded and the program running."""

    scale = None

    def setUp(self):
        self.site = chromium.Site(SITE)
        self.launch()

    def launch(self, scale=None):
        self.browser = chromium.Browser()
        self.page = self.browser.page()
        self.page.open(self.site.url, scale=scale, width=1400, height=900, before_load=COUNT_PUTS)
        self.page.wait_for("typeof calledRun !== 'undefined' && calledRun")

    def close_browser(self):
        self.assertEqual(self.page.exceptions, [], "errors on the page")
        self.page.close()
        self.browser.close()

    def tearDown(self):
        self.close_browser()
        self.site.close()

    def start_paused(self, start=lambda page: page.press("F2")):
        """Virtual time from here on, and a game started half a frame
        before the test's time steps: no tick falls due just where a step
        ends, where the browser may take it now or next time."""
        self.page.pause_time()
        start(self.page)
        self.page.advance(FRAME_MS // 2)

    # What the page shows and holds.
    def state(self):
        return json.loads(self.page.js("UTF8ToString(_probe_state())"))

    def bar(self):
        return self.page.js("[...document.querySelectorAll('#MainMenu1 > [role=menuitem]')]"
                            ".map((e) => e.textContent)")

    def caption(self, item):
        return self.page.js("document.getElementById(%s).textContent" % json.dumps(item))

    def start_greyed(self):
        return self.page.js("document.getElementById('New1').getAttribute('aria-disabled')") == "true"

    def box_open(self):
        return self.page.js("document.getElementById('Box').open")

    def frames(self):
        return self.page.js("window.puts")

    def canvas_pixels(self):
        """The canvas's own pixels, at its full size in screen pixels."""
        from PIL import Image
        w, h, data = self.page.js("""(() => {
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
        data = self.page.js("""(() => {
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

    def hold(self, key, ms, step=FRAME_MS):
        """A held key as a keyboard sends it: a press, then repeats, under
        virtual time."""
        self.page.key("keyDown", key)
        for _ in range(ms // step):
            self.page.advance(step)
            self.page.key("keyDown", key, auto_repeat=True)
        self.page.key("keyUp", key)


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
        p = self.page
        self.assertEqual(self.bar(), BAR)
        roles = p.js("[document.getElementById('MainMenu1').getAttribute('role'),"
                     " getComputedStyle(document.getElementById('YourScore1')).whiteSpace,"
                     " document.querySelector('#New1 u').textContent,"
                     " document.getElementById('New1').accessKey,"
                     " document.getElementById('New1').tagName, document.title]")
        self.assertEqual(roles, ["menubar", "pre", "S", "s", "BUTTON", "Spindart"])
        self.assertFalse(self.start_greyed())

        # Before the first game the playfield is the face colour, all of it.
        face = p.js("getComputedStyle(document.getElementById('fg')).backgroundColor")
        shot = p.screenshot()
        left, top, width, height = p.js(
            "(() => { const r = document.getElementById('fg').getBoundingClientRect();"
            " return [r.left, r.top, r.width, r.height]; })()")
        colours = set(shot.crop((int(left), int(top), int(left + width), int(top + height))).getdata())
        self.assertEqual(len(colours), 1)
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
        p = self.page
        for modifiers in (1, 2, 8):  # Alt, Ctrl, Shift
            p.press("F2", modifiers=modifiers)
        time.sleep(FRAME_MS * 3 / 1000)
        self.assertFalse(self.start_greyed())
        self.assertEqual(self.frames(), 0)
        p.press("F2")
        self.assertTrue(self.start_greyed())
        p.wait_for("window.puts > 0", timeout=1)


class play(PageCase):
    """A whole game in real time, on the browser's own timers."""

    def test_whole_game_in_real_time(self):
        p = self.page
        started = time.monotonic()
        p.press("F2")
        self.assertTrue(self.start_greyed())
        time.sleep(0.2)
        before, _ = nose_angle(self.ship_pixels())
        self.assertAlmostEqual(before, 90, delta=5)

        # Space pushes it along its nose: up, away from the bottom edge.
        _, centre = nose_angle(self.ship_pixels())
        p.key("keyDown", " ")
        time.sleep(0.3)
        p.key("keyUp", " ")
        time.sleep(0.2)
        _, moved = nose_angle(self.ship_pixels())
        self.assertGreater(centre[1] - moved[1], 5)
        self.assertAlmostEqual(moved[0], centre[0], delta=1)

        # Left, held with the keyboard's repeats, turns the ship to the left.
        p.key("keyDown", "ArrowLeft")
        for _ in range(4):
            time.sleep(0.03)
            p.key("keyDown", "ArrowLeft", auto_repeat=True)
        p.key("keyUp", "ArrowLeft")
        time.sleep(0.1)
        turned, _ = nose_angle(self.ship_pixels())
        self.assertGreater(turned, before + 30)
        self.assertEqual(self.state()["turn"], TU_NONE)

        # The box, 30 s after the start.
        self.page.wait_for("document.getElementById('Box').open", timeout=GAME_SECONDS + 5)
        elapsed = time.monotonic() - started
        # Never early; late only as far as a busy machine delays the ticks
        # (the exact count is the virtual-time case's).
        self.assertGreater(elapsed, GAME_SECONDS - 0.1)
        self.assertLess(elapsed, GAME_SECONDS + 2.5)
        self.assertEqual(self.caption("N03"), "0")
        self.assertFalse(self.start_greyed())
        score = self.state()["score"]
        self.assertEqual(p.js("document.getElementById('BoxText').textContent"),
                         "時間切れ～\n\nYour Score:%d" % score)
        frames = self.frames()
        self.assertGreaterEqual(frames, GAME_SECONDS * SECOND_MS // FRAME_MS * 0.8)

        # Enter closes it; Start then works again.
        p.press("Enter")
        self.assertFalse(self.box_open())
        self.assertFalse(self.state()["boxOpen"])
        time.sleep(0.1)
        self.assertEqual(self.frames(), frames)
        p.press("F2")
        self.assertTrue(self.start_greyed())
        self.assertEqual(self.caption("N03"), str(GAME_SECONDS))


def play_to_box(case):
    case.start_paused()
    case.page.advance(GAME_SECONDS * SECOND_MS)
    case.assertTrue(case.box_open())


class box(PageCase):
    def test_keys_are_dead_under_the_box_and_esc_closes_it(self):
        p = self.page
        play_to_box(self)
        self.assertEqual(p.js("[document.getElementById('BoxTitle').textContent,"
                              " document.activeElement.id]"), ["Spindart", "OK"])
        held = self.state()
        for key in ("ArrowLeft", " ", "ArrowRight"):
            p.key("keyDown", key)
            p.key("keyDown", key, auto_repeat=True)
        p.press("F2")
        p.advance(SECOND_MS)
        self.assertTrue(self.box_open())
        after = self.state()
        self.assertEqual((after["turn"], after["thrustOff"], after["heading"]),
                         (held["turn"], held["thrustOff"], held["heading"]))
        self.assertEqual(self.caption("N03"), "0")
        for key in ("ArrowLeft", " ", "ArrowRight"):
            p.key("keyUp", key)

        p.press("Escape")
        self.assertFalse(self.box_open())
        # The keys are the game's again, and the box's keys are nothing more.
        p.press("Enter")
        self.assertFalse(self.start_greyed())
        p.press("F2")
        self.assertTrue(self.start_greyed())

    def test_best_score_shown_before_the_box(self):
        p = self.page
        play_to_box(self)
        s = self.state()
        self.assertEqual((self.caption("N02"), self.caption("N01")), (str(s["hiScore"]), str(s["score"])))
        self.assertGreaterEqual(s["hiScore"], s["score"])


class virtual_time(PageCase):
    def test_a_whole_game_frame_by_frame(self):
        p = self.page
        started = time.monotonic()
        self.start_paused()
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
        p.click("#OK")
        self.assertFalse(self.box_open())
        # The last frame stays until the next game's first.
        self.assertEqual(self.frames(), last_frame)


class scale(PageCase):
    """The playfield at a screen's ratio: every pixel a whole block, with
    nothing blended, and the same pixels as the shared drawing's."""

    def check_at(self, ratio):
        p = self.page
        n = max(1, round(ratio + 1e-9))
        self.start_paused()
        p.advance(FRAME_MS * 5)
        self.hold("ArrowRight", FRAME_MS * 4)
        p.key("keyDown", " ")
        p.advance(FRAME_MS * 20)
        p.key("keyUp", " ")
        while self.state()["targetX"] == 0:  # a frame that took its target
            p.advance(FRAME_MS)
        expected = self.expected_frame().resize((FIELD[0] * n, FIELD[1] * n), 0)

        # What the player sees: the screen's pixels where the canvas is.
        shot = p.screenshot()
        left, top, width, height = p.js(
            "(() => { const r = document.getElementById('fg').getBoundingClientRect();"
            " return [r.left, r.top, r.width, r.height]; })()")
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
        face = p.js("getComputedStyle(document.getElementById('fg')).backgroundColor")
        for box in ((FIELD[0] * n, 0, canvas.width, canvas.height),
                    (0, FIELD[1] * n, canvas.width, canvas.height)):
            margin = shot.crop((x0 + box[0], y0 + box[1], x0 + box[2], y0 + box[3]))
            for colour in set(margin.getdata()):
                self.assertEqual("rgb(%d, %d, %d)" % colour, face, "ratio %s" % ratio)

    def test_ratios(self):
        for ratio in (1, 1.5, 2):
            with self.subTest(ratio=ratio):
                self.close_browser()
                self.launch(scale=ratio)
                self.page.wait_for("document.getElementById('fg').width >= %d" % (FIELD[0] * round(ratio)))
                self.check_at(ratio)


class focus(PageCase):
    def test_focus_loss_lets_go_of_held_keys(self):
        p = self.page
        self.start_paused()
        for lose in ("window.dispatchEvent(new Event('blur'))",
                     "Object.defineProperty(document, 'hidden', {value: true, configurable: true});"
                     " document.dispatchEvent(new Event('visibilitychange'));"
                     " delete document.hidden"):
            p.key("keyDown", "ArrowLeft")
            p.key("keyDown", " ")
            self.assertEqual((self.state()["turn"], self.state()["thrustOff"]), (TU_LEFT, 0))
            p.js(lose)
            self.assertEqual((self.state()["turn"], self.state()["thrustOff"]), (TU_NONE, 1))
            p.advance(FRAME_MS * 3)
            heading = self.state()["heading"]
            p.advance(FRAME_MS * 3)
            self.assertEqual(self.state()["heading"], heading)

    def test_a_hidden_tab_keeps_the_game_sound(self):
        # The browser's own hiding: another tab in front. Timers there are
        # as slow as the browser makes them; the game only goes slower.
        p = self.page
        p.press("F2")
        p.key("keyDown", "ArrowLeft")
        time.sleep(0.2)
        other, other_page = self.browser.new_page()
        self.browser.activate(other)
        p.wait_for("document.hidden")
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
        self.browser.activate(self.browser.targets()[-1]["id"])
        resumed = self.frames()
        time.sleep(0.3)
        self.assertLessEqual(self.frames() - resumed, 0.3 * 1000 / FRAME_MS + 2)
        self.assertTrue(self.start_greyed())


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("case")
    args = parser.parse_args()
    SITE = args.site
    unittest.main(argv=[sys.argv[0], "-v", args.case])
