"""The window fitted to the screen: the whole scale, the screens it is
fitted to, and its place on them."""

import math
import time

import cases_fill
from page_case import BAR, COUNT_PUTS, FIELD, FRAME_MS, PageCase, unlike_area_scaled


class scale(PageCase):
    """The playfield at each screen ratio the engine can show, in a room
    that the largest whole scale which fits fills within 5 %: at that
    scale, every pixel a whole block, with nothing blended, and the same
    pixels as the shared drawing's."""

    def open(self, ratio=1, **kwargs):
        # Once at 1, twice at 1.5 and 2: a room a little larger than the
        # field at that scale, under the bar.
        n = max(1, round(ratio))
        self.viewport = (math.ceil(FIELD[0] * n / ratio) + 16, math.ceil(FIELD[1] * n / ratio) + 40)
        super().open(ratio, **kwargs)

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
# the scale the picture is drawn at there: pixel for pixel (whole) where the
# largest whole scale at which the bar, the field and (on a touch screen) the
# buttons beside or under it fit fills the room within 5 %, otherwise 0: on
# the field's own screen pixels.
FIT_SCREENS = [
    # name, width, height, ratio, touch, scale, whole
    ("laptop 1366x768", 1366, 768, 1, False, 0, False),
    ("full HD", 1920, 1080, 1, False, 0, False),
    ("full HD at 125 %", 1536, 864, 1.25, False, 0, False),
    ("a window scale 2 fills", 1240, 850, 1, False, 2, True),
    ("a window scale 2 fills at 125 %", 980, 680, 1.25, False, 2, True),
    ("a frame scale 2 fills at 2", 640, 430, 2, False, 2, True),
    # A touch screen last: the engine's fingers, once used, stay.
    ("tablet 1024x768", 1024, 768, 2, True, 0, False),
    ("phone on its side", 844, 390, 3, True, 0, False),
    ("phone upright", 390, 844, 3, True, 0, False),
]


class fit(PageCase):
    """The window at any screen size: centred, its field as large as the
    room lets it be, every game pixel an n x n block on the screen where a
    whole scale fills the room and the picture drawn on the field's own
    screen pixels elsewhere, no scrolling, the touch buttons off the field, the box over
    the field's centre; and fitted again as the viewport turns or grows."""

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
        or a whole scale's more, at the ratio (and the whole scale, where
        one is asked) asked; returns the layout then."""
        condition = ("devicePixelRatio == %s && (() => { const c = document.getElementById('fg'),"
                     " r = c.getBoundingClientRect();"
                     " return c.width == Math.round(r.width * devicePixelRatio)"
                     " || c.width %% 600 == 0 && c.width > r.width * devicePixelRatio; })()" % ratio)
        if n:
            condition += " && Math.floor(document.getElementById('fg').width / 600) == %d" % n
        self.engine.wait_for(condition, timeout=5)
        return self.layout()

    def check_layout(self, name, layout, whole=True):
        """Centred in its room, inside the viewport, no scrolling, at least
        95 % of the room's largest field, the largest whole scale where it
        is shown pixel for pixel, nothing over the field. Returns the scale."""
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
        self.assertGreaterEqual(cases_fill.share(layout), 0.95,
                                "%s: the field %s in its room %s" % (name, layout["field"], layout["room"]))
        larger = n + 1
        self.assertTrue(not whole or larger * FIELD[0] > (rr - rl) * ratio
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
        for name, width, height, ratio, touch, scale, whole in FIT_SCREENS:
            if not p.can_show(ratio) or (touch and "touch" in p.cannot):
                continue
            tried += 1
            with self.subTest(screen=name):
                self.open_screen(width, height, ratio, touch)
                layout = self.fitted(ratio)
                n = self.check_layout(name, layout, whole)
                if whole:
                    self.assertEqual(n, scale, name)
                else:
                    # Every screen pixel the field covers, and no more.
                    fl, ft, fr, fb = layout["field"]
                    for got, shown in zip(layout["pixels"], ((fr - fl) * ratio, (fb - ft) * ratio)):
                        self.assertLessEqual(abs(got - shown), 1, name)
                if touch:
                    p.touch("#TouchStart")
                    p.touch()
                else:
                    p.press("F2")
                self.assertTrue(self.start_greyed(), name)
                # A frame with the ship and its target, held still.
                self.hold_still()
                if whole:
                    self.check_blocks(name, layout, n)
                else:
                    unlike = unlike_area_scaled(self.expected_frame(),
                                                self.canvas_pixels().convert("RGB"))
                    self.assertEqual(unlike[:8], [], name + ": %d pixels of the canvas are not"
                                     " the frame on its screen pixels" % len(unlike))
                self.check_box(name, touch)
        self.assertGreater(tried, 0)

    def test_fitted_again(self):
        """The viewport grows, turns, or its ratio changes, with the page
        kept: fitted again each time, and the page never scrolls."""
        p = self.engine
        p.press("F2")
        # The whole scale where one is used, else 0 (the field's own screen
        # pixels).
        steps = [(1366, 768, 1, 0), (1920, 1080, 1, 0)]
        if "live_ratio" not in p.cannot:
            # The same screen at 125 %, a phone turned, a window moved to
            # a screen of twice the pixels.
            steps += [(1536, 864, 1.25, 0), (844, 390, 3, 0), (390, 844, 3, 0), (800, 600, 2, 0)]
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
                        self.check_layout(name, self.layout(), whole=False)
                        break
                    except AssertionError:
                        if time.monotonic() > deadline:
                            raise
                        time.sleep(0.05)
        # The game played on through it all.
        self.assertTrue(self.start_greyed())


# Rooms a game site's frame or a small window gives, in CSS pixels at a
# ratio: 0 where even scale 1 is larger than the field and the picture
# itself is shrunk to fit whole, else the smallest whole scale that holds the
# field's screen pixels, which the picture is drawn on.
SMALL_ROOMS = [
    # width, height, ratio, scale
    (320, 240, 1, 0),
    (640, 360, 1, 0),
    (640, 360, 2, 2),
    (640, 480, 1, 2),
    (800, 450, 1, 2),
    (836, 470, 1, 2),
    (907, 510, 1, 2),
    (1031, 580, 1, 2),
    (1280, 720, 1, 2),
]

# The same look in every engine: each label's box and its number's.
PAIRS = """[['YourScore1', 'N01'], ['HiScore1', 'N02'], ['Time1', 'N03']].map(([l, n]) =>
    [l, n].map((id) => document.getElementById(id).getBoundingClientRect().top))"""


class small(PageCase):
    """Rooms down to 320 x 240: the whole window shown, centred, nothing
    to scroll and nothing cut; where scale 1 does not fit, the field shrunk
    in its proportions and drawn smoothly from the whole picture, the ship
    at its starting place in view; the bar wrapping between items, never
    between a label and its number."""

    layout = fit.layout

    def test_rooms(self):
        p = self.engine
        tried = 0
        for width, height, ratio, scale in SMALL_ROOMS:
            if not p.can_show(ratio, width):
                continue
            tried += 1
            name = "%dx%d at %s" % (width, height, ratio)
            with self.subTest(room=name):
                p.open(width, height, ratio=ratio, before_load=COUNT_PUTS)
                p.wait_for("typeof calledRun !== 'undefined' && calledRun")
                p.wait_for("document.getElementById('fg').width > 0")
                layout = self.layout()
                fl, ft, fr, fb = layout["form"]
                self.assertTrue(fl >= 0 and ft >= 0 and fr <= width and fb <= height,
                                "%s: the window %s is cut off" % (name, layout["form"]))
                self.assertLessEqual(abs((fl + fr) / 2 - width / 2), 4, name + ": not centred")
                self.assertLessEqual(abs((ft + fb) / 2 - height / 2), 4, name + ": not centred")
                self.assertLessEqual(layout["scroll"], [width, height], name + ": scrolls")
                self.assertEqual(p.js("[scrollX, scrollY]"), [0, 0], name)
                left, top, right, bottom = layout["field"]
                if scale:
                    # The field's own screen pixels, more than the picture's
                    # at the scale below.
                    self.assertLessEqual(abs(layout["pixels"][0] - (right - left) * ratio), 1, name)
                    self.assertEqual(-(-layout["pixels"][0] // FIELD[0]), scale, name)
                else:
                    # The picture itself, one pixel a game pixel, in a CSS box
                    # of the field's proportions smaller than it.
                    self.assertEqual(layout["pixels"], list(FIELD), name)
                    self.assertLess((right - left) * ratio, FIELD[0], name)
                    self.assertEqual(round(right - left) * FIELD[1], round(bottom - top) * FIELD[0],
                                     name + ": out of proportion")
                    self.assertEqual(p.js("getComputedStyle(document.getElementById('fg'))"
                                          ".imageRendering"), "auto", name + ": not smooth")
                for label, number in p.js(PAIRS):
                    self.assertEqual(label, number, name + ": a label and its number apart")
                # The ship where a game starts, in view.
                p.press("F2")
                self.hold_still()
                ship = self.ship_pixels()
                self.assertTrue(ship, name + ": no ship drawn")
                lowest = max(y for _, y in ship) + 1
                self.assertLessEqual(top + lowest * (bottom - top) / FIELD[1], height,
                                     name + ": the ship is below the screen's edge")
        self.assertGreater(tried, 0)

    def test_bar_wraps_between_items(self):
        """On a phone's screen and the smallest frame: the bar on two lines
        or more, each label on the line of its number."""
        p = self.engine
        tried = 0
        for width, height, ratio in [(360, 823, 1.75), (360, 740, 3), (320, 240, 1)]:
            if not p.can_show(ratio, width):
                continue
            tried += 1
            name = "%dx%d at %s" % (width, height, ratio)
            with self.subTest(screen=name):
                p.open(width, height, ratio=ratio)
                p.wait_for("typeof calledRun !== 'undefined' && calledRun")
                self.assertEqual(self.bar(), BAR, name)
                pairs = p.js(PAIRS)
                for label, number in pairs:
                    self.assertEqual(label, number, name + ": a label and its number apart")
                self.assertGreater(len({round(n) for _, n in pairs}
                                       | {round(p.js("document.getElementById('New1')"
                                                     ".getBoundingClientRect().top"))}), 1,
                                   name + ": the bar did not wrap here")
        if not tried:
            self.skipTest("%s shows none of these screens (ratios %s, %d px wide at least)"
                          % (p.name, p.ratios, p.narrowest))


# Screens the first paint is measured at: width, height, ratio, touch.
STEADY_SCREENS = [
    (1920, 1080, 1, False),
    (1366, 768, 1, False),
    (844, 390, 3, True),
    (390, 844, 3, True),
    (412, 823, 1.75, True),
]

# Before the page's own scripts: every layout shift, and where the window is
# in the first frame that shows it.
WATCH_SHIFTS = COUNT_PUTS + """
window.shifts = [];
new PerformanceObserver((list) => {
    for (const e of list.getEntries())
        window.shifts.push([e.value, e.hadRecentInput]);
}).observe({type: "layout-shift", buffered: true});
requestAnimationFrame(function look() {
    const form = document.getElementById("Form1");
    if (!form || getComputedStyle(document.getElementById("Stage")).visibility !== "visible")
        return requestAnimationFrame(look);
    const r = form.getBoundingClientRect();
    window.firstShown = [r.left, r.top, r.width, r.height];
});
"""


class steady(PageCase):
    """The page keeps still as it loads, on a processor slowed four times
    as the web's audits slow it: the first paint that shows the window has
    it where it stays and at its size, and the layout shifts up to the first
    game's frames add up to 0.01 at most."""

    needs = ("layout_shift",)

    def setUp(self):
        pass  # each screen is loaded afresh

    def test_first_paint_is_where_it_stays(self):
        p = self.engine
        p.page.send("Emulation.setCPUThrottlingRate", rate=4)
        self.addCleanup(p.page.send, "Emulation.setCPUThrottlingRate", rate=1)
        for width, height, ratio, touch in STEADY_SCREENS:
            name = "%dx%d at %s%s" % (width, height, ratio, ", touch" if touch else "")
            with self.subTest(screen=name):
                p.page.send("Emulation.setTouchEmulationEnabled", enabled=touch, maxTouchPoints=5)
                p.open(width, height, ratio=ratio, before_load=WATCH_SHIFTS)
                p.wait_for("typeof calledRun !== 'undefined' && calledRun", timeout=30)
                first = p.wait_for("window.firstShown", timeout=10)
                p.press("F2")
                p.wait_for("window.puts >= 10", timeout=10)
                now = p.js("(() => { const r = document.getElementById('Form1')"
                           ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()")
                shifts = p.js("window.shifts")
                total = sum(value for value, after_input in shifts if not after_input)
                print("%s: layout shift %.4f (%d entries)" % (name, total, len(shifts)))
                self.assertLessEqual(total, 0.01, name)
                self.assertEqual(first, now, name + ": the window moved after its first paint")
