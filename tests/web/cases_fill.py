"""The field as large as its room: at the sizes of phones, game sites'
frames and windows, the field fills the largest box of its proportions
under the bar and beside or above the touch buttons, with nothing over it
and nothing scrolled or cut off, and the canvas holds at least the screen
pixels it covers."""

from page_case import COUNT_PUTS, FIELD, PageCase, unlike_area_scaled

# name, width, height, ratio, touch
FILL_SCREENS = [
    ("frame 320x240", 320, 240, 1, False),
    ("frame 800x450", 800, 450, 1, False),
    ("frame 1031x580", 1031, 580, 1, False),
    ("frame 1280x720", 1280, 720, 1, False),
    ("window 1366x768", 1366, 768, 1, False),
    ("window 1920x1080", 1920, 1080, 1, False),
    ("window 1440x900 at 2", 1440, 900, 2, False),
    # Touch screens last: the engine's fingers, once used, stay.
    ("phone 390x844 upright", 390, 844, 3, True),
    ("phone 360x740 upright", 360, 740, 3, True),
    ("phone 844x390 on its side", 844, 390, 3, True),
    ("phone 412x823 at 1.75", 412, 823, 1.75, True),
]

# The page as the player has it: the viewport, the bar and the field, the
# touch buttons where they show, and how far the page would scroll. The
# room is the viewport less the buttons, worked out here from the buttons'
# own boxes: the rows of them under the field with the screen upright, the
# wider group on both sides with it on its side.
LOOK = """(() => {
    const box = (e) => { const r = e.getBoundingClientRect();
                         return [r.left, r.top, r.right, r.bottom]; };
    const touch = getComputedStyle(document.getElementById('Touch')).display != 'none';
    const buttons = touch ? [...document.querySelectorAll('#Touch button')].map(box) : [];
    const pads = [...document.querySelectorAll('#Touch .pad')].map(box);
    let room = [0, 0, innerWidth, innerHeight];
    if (touch && innerHeight > innerWidth)
        room[3] = Math.min(...pads.map((b) => b[1]));
    else if (touch) {
        const side = Math.max(pads[0][2], innerWidth - pads[1][0]);
        room = [side, 0, innerWidth - side, innerHeight];
    }
    const canvas = document.getElementById('fg');
    const r = canvas.getBoundingClientRect();
    return {form: box(document.getElementById('Form1')), field: box(canvas),
            bar: document.getElementById('MainMenu1').getBoundingClientRect().height,
            pixels: [canvas.width, canvas.height], buttons, room, ratio: devicePixelRatio,
            viewport: [innerWidth, innerHeight],
            scroll: [document.scrollingElement.scrollWidth, document.scrollingElement.scrollHeight,
                     scrollX, scrollY]};
})()"""


def share(look):
    """The field's width against the widest box of its proportions that
    fits its room under a bar as high as the page's: the bar only grows
    where the field is narrower, so that box is at most the largest."""
    rl, rt, rr, rb = look["room"]
    widest = min(rr - rl, (rb - rt - look["bar"]) * FIELD[0] / FIELD[1])
    return (look["field"][2] - look["field"][0]) / widest


class fill(PageCase):
    """At each size, in every engine that shows it: the field at 95 % of
    its room or more, no touch button over it, nothing scrolled or cut off,
    and a canvas with no fewer pixels than the screen shows of it: a
    whole scale pixel for pixel, the picture itself scaled down by the
    browser, or else the field's own screen pixels, drawn on them all."""

    def setUp(self):
        pass  # each screen is loaded afresh

    def look_at(self, width, height, ratio, touch):
        p = self.engine
        self.open_screen(width, height, ratio, touch)
        # Sized: as many pixels as its box covers, or a whole scale's more.
        p.wait_for("""(() => { const c = document.getElementById('fg'),
                                     r = c.getBoundingClientRect();
            return c.width == Math.round(r.width * devicePixelRatio)
                || c.width % 600 == 0 && c.width > r.width * devicePixelRatio; })()""", timeout=5)
        return p.js(LOOK)

    def test_screens(self):
        p = self.engine
        tried = 0
        for name, width, height, ratio, touch in FILL_SCREENS:
            if not p.can_show(ratio, width) or (touch and "touch" in p.cannot):
                continue
            tried += 1
            with self.subTest(screen=name):
                look = self.look_at(width, height, ratio, touch)
                self.check_share(name, look)
                self.check_clear(name, look, width, height)
                self.check_pixels(name, look, ratio)
        self.assertGreater(tried, 0)

    def check_share(self, name, look):
        """The field at 95 % of its room or more, in its proportions."""
        print("%s: the field %s, %.1f %% of its room %s" % (
            name, look["field"], 100 * share(look), look["room"]))
        self.assertGreaterEqual(share(look), 0.95, "%s: the field %s in its room %s" % (
            name, look["field"], look["room"]))
        fl, ft, fr, fb = look["field"]
        self.assertLessEqual(abs((fr - fl) * FIELD[1] - (fb - ft) * FIELD[0]), FIELD[0],
                             name + ": out of proportion")

    def check_clear(self, name, look, width, height):
        """No touch button over the field, nothing cut off, no scrolling."""
        field = look["field"]
        for b in look["buttons"]:
            self.assertTrue(b[2] <= field[0] or b[0] >= field[2] or b[3] <= field[1] or b[1] >= field[3],
                            "%s: a touch button %s over the field %s" % (name, b, field))
        for what, (left, top, right, bottom) in [("the window", look["form"])] + [
                ("a touch button", b) for b in look["buttons"]]:
            self.assertTrue(left >= 0 and top >= 0 and right <= width and bottom <= height,
                            "%s: %s cut off at %s" % (name, what, (left, top, right, bottom)))
        scroll_width, scroll_height, x, y = look["scroll"]
        self.assertLessEqual(scroll_width, width, name + ": scrolls across")
        self.assertLessEqual(scroll_height, height, name + ": scrolls down")
        self.assertEqual((x, y), (0, 0), name + ": scrolled")

    def check_pixels(self, name, look, ratio):
        """The canvas holds at least the screen pixels it covers: pixel for
        pixel at a whole scale, the picture itself where the field is
        smaller, or the field's own screen pixels; and its pixels are the
        game's picture at that scale, or drawn on those screen pixels by
        the share of each game pixel under each."""
        p = self.engine
        fl, ft, fr, fb = look["field"]
        shown = ((fr - fl) * ratio, (fb - ft) * ratio)
        pixels = look["pixels"]
        # A CSS box on fractional screen pixels covers one more.
        self.assertTrue(pixels[0] >= shown[0] - 1 and pixels[1] >= shown[1] - 1,
                        "%s: the canvas's %s pixels shown on %s of the screen's" % (name, pixels, shown))
        n = max(1, -(-pixels[0] // FIELD[0]))
        own = self.on_own_pixels(pixels[0])
        if own:
            # The field's own screen pixels, every one drawn on.
            self.assertLessEqual(abs(pixels[0] - shown[0]), 1, name)
            self.assertLessEqual(abs(pixels[1] - shown[1]), 1, name)
        elif pixels[0] % FIELD[0]:
            # The screen's own pixels, a whole scale pixel for pixel with a
            # sliver of the face past it.
            self.assertLessEqual(abs(pixels[0] - shown[0]), 1, name)
            self.assertLessEqual(pixels[0] // FIELD[0] * FIELD[1], pixels[1], name)
        else:
            # The picture itself, which the browser scales down into a
            # field smaller than it, or a whole scale the field is.
            self.assertEqual(pixels, [FIELD[0] * n, FIELD[1] * n], name)
            self.assertTrue(n == 1 or abs(pixels[0] - shown[0]) <= 1,
                            "%s: %s canvas pixels for %s of the screen's"
                            % (name, pixels, shown))
        p.press("F2")
        self.hold_still()
        if own:
            unlike = unlike_area_scaled(self.expected_frame(), self.canvas_pixels().convert("RGB"))
            self.assertEqual(unlike[:8], [], name + ": %d pixels of the canvas are not the frame"
                             " on its screen pixels" % len(unlike))
            return
        scale = pixels[0] // FIELD[0]
        expected = self.expected_frame().resize((FIELD[0] * scale, FIELD[1] * scale), 0)
        drawn = self.canvas_pixels().crop((0, 0, FIELD[0] * scale, FIELD[1] * scale))
        self.assertEqual(drawn.convert("RGB").tobytes(), expected.tobytes(),
                         name + ": the canvas is not the frame at %d x %d" % (scale, scale))
