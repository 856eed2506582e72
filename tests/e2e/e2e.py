#!/usr/bin/env python3
"""End-to-end tests of the real program on a private X server or sway.

  e2e.py NAME --binary PATH [--shots DIR]

NAME is one of the tests below (CTest registers each as e2e.NAME). A check
that waits on a change to the game itself is marked "needs the game to ...",
so its failure reads as that. --shots keeps the screenshots the checks
looked at; without it they are kept only when a check fails, in the current
folder.
"""

import argparse
import math
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "scripts"))

import spindart_drive as drive  # noqa: E402
from spindart_drive import (APP_ID, BLACK, CYAN, FIELD_H, FIELD_W, RED, START_X,  # noqa: E402
                            START_Y, Checks, DriveError, locate_field, log, uneven_blocks)

# The entry as installed, or the template it is made from (translations
# added): either holds the StartupWMClass line if there is one.
DESKTOP_ENTRIES = [os.path.join(ROOT, "data", APP_ID + ".desktop"),
                   os.path.join(ROOT, "data", APP_ID + ".desktop.in")]

NEEDS_WM_CLASS = "set its X11 window class (WM_CLASS) to the desktop entry's"
NEEDS_FOCUS_RELEASE = "release held steering keys when its window loses focus"
NEEDS_WHOLE_SCALE = "draw the playfield at a whole-number scale"


class Shots:
    """Screenshots the checks looked at, kept for a person to look at too."""

    def __init__(self, test, folder):
        self.test, self.folder, self.taken = test, folder, []

    def add(self, name, img):
        self.taken.append((name, img))
        return img

    def keep(self, folder):
        os.makedirs(folder, exist_ok=True)
        for name, img in self.taken:
            print("screenshot: " + img.save(os.path.join(folder, "%s-%s.png" % (self.test, name))))


def ship_points(field):
    return set(field.cyan_points())


def bbox(points):
    xs = [x for x, _ in points]
    ys = [y for _, y in points]
    return min(xs), min(ys), max(xs), max(ys)


def shape(points):
    """The ship's pixels relative to its top-left corner: equal for a ship
    that moved without turning."""
    x0, y0, _, _ = bbox(points)
    return frozenset((x - x0, y - y0) for x, y in points)


def check_picture(c, field, what):
    """The black field with a red target and the cyan ship on it."""
    black, red, cyan = field.count(BLACK), field.count(RED), field.count(CYAN)
    log("%s: black %d, red %d, cyan %d pixels" % (what, black, red, cyan))
    c.check(black > 200000, "%s: the field is not black (%d black pixels)" % (what, black))
    c.check(red > 100, "%s: no red target (%d red pixels)" % (what, red))
    c.check(cyan > 100, "%s: no cyan ship (%d cyan pixels)" % (what, cyan))
    return cyan > 100


def check_start_place(c, field, what):
    """The ship at (300, 380) pointing up: nose at y = 364, base corners at
    (292, 394) and (308, 394)."""
    pts = ship_points(field)
    if not c.check(bool(pts), "%s: no ship to find" % what):
        return
    x0, y0, x1, y1 = bbox(pts)
    log("%s: ship spans x %d..%d, y %d..%d" % (what, x0, x1, y0, y1))
    c.check(abs((x0 + x1) / 2 - START_X) <= 1 and abs((y0 + y1) / 2 - (START_Y - 1)) <= 2,
            "%s: the ship is centred at (%.1f, %.1f), not at the start place (%d, %d)"
            % (what, (x0 + x1) / 2, (y0 + y1) / 2, START_X, START_Y))
    top = sum(1 for _, y in pts if y == y0)
    bottom = sum(1 for _, y in pts if y == y1)
    c.check(top <= 3 < bottom, "%s: the ship does not point up (%d pixels at its top row, "
            "%d at its bottom row)" % (what, top, bottom))


def expect_exit_zero(c, s, when):
    s.close(s.win)
    rc, took = s.game.wait_exit(5)
    log("window closed %s: exit code %s in %.3f s" % (when, drive.describe_exit(rc), took))
    if not c.check(rc == 0, "closing the window %s gave exit code %s" % (when, drive.describe_exit(rc))):
        print(s.game.stderr())
    s.game = None


# --- the tests -------------------------------------------------------------------

def x11_play(binary, c, shots):
    """F2 on X11: the black field, the red target, the cyan ship; the
    window's class names the desktop entry; closing it ends with 0."""
    with drive.X11Session() as s:
        win = s.launch(binary)
        expected = desktop_wm_class()
        wm_class = s.wm_class(win)
        log("WM_CLASS %s; the desktop entry wants %r" % (wm_class, expected))
        c.check(expected in wm_class, "WM_CLASS is %s, the desktop entry wants %r"
                % (wm_class, expected), NEEDS_WM_CLASS)
        s.tap("F2")
        time.sleep(1)
        img = shots.add("window", s.grab(win))
        x, y, w, h = locate_field(img)
        c.check((w, h) == (FIELD_W, FIELD_H), "the playfield is %dx%d, not 600x400" % (w, h))
        c.check(y + h == img.height, "the playfield ends %d pixels above the window's bottom"
                % (img.height - y - h))
        check_picture(c, img.crop(x, y, w, h), "after F2")
        expect_exit_zero(c, s, "after F2")


def desktop_wm_class():
    """What a desktop matches the window's WM_CLASS against: the entry's
    StartupWMClass, or else its id."""
    path = next((p for p in DESKTOP_ENTRIES if os.path.exists(p)), None)
    if path is None:
        raise DriveError("no desktop entry among " + ", ".join(DESKTOP_ENTRIES))
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("StartupWMClass="):
                return line.split("=", 1)[1].strip()
    return APP_ID


def wayland_play(binary, c, shots):
    """A whole game on sway as a player plays it."""
    with drive.SwaySession() as s:
        win = s.launch(binary)
        log("app_id %r, title %r" % (win.app_id, win.title))
        c.check(win.app_id == APP_ID, "app_id is %r, not %r" % (win.app_id, APP_ID))

        t0 = time.monotonic()
        s.tap("F2")
        time.sleep(0.5)
        field = shots.add("started", s.grab_field())
        check_picture(c, field, "after F2")
        check_start_place(c, field, "after F2")
        start = ship_points(field)

        # Held Space moves the ship up without turning it; held Left turns it.
        # A short push, read at once: a longer one would carry the ship
        # across the top edge before the screenshot.
        s.hold("space", 0.1)
        moved = ship_points(shots.add("thrust", s.grab_field()))
        if c.check(bool(moved), "no ship after thrust"):
            c.check(shape(moved) == shape(start) and bbox(moved)[1] != bbox(start)[1]
                    and bbox(moved)[0] == bbox(start)[0],
                    "held Space did not move the ship straight up: from %s to %s"
                    % (bbox(start), bbox(moved)))
        s.hold("Left", 0.3)
        turned = ship_points(shots.add("turned", s.grab_field()))
        c.check(bool(turned) and shape(turned) != shape(moved), "held Left did not turn the ship")

        box = wait_for_box(s, t0)
        ended = time.monotonic() - t0
        log("end-of-game box %r (%r) %.3f s after F2" % (box, box.title, ended))
        c.check(29.5 <= ended <= 33, "the end-of-game box came %.3f s after F2, not 30 s" % ended)
        c.check(box.title == "Spindart", "the box is titled %r, not 'Spindart'" % box.title)
        time.sleep(0.3)
        shots.add("box", s.grab_region(box.x, box.y, box.width, box.height))
        s.focus(box)
        s.tap("Return")
        try:
            drive.wait_until("the box to close", lambda: s.box_window() is None, 5, 0.1)
        except DriveError:
            c.fail("Return did not close the end-of-game box")
        s.game.check_alive("closing the box")

        # The next game starts with the ship back at its start place.
        s.tap("F2")
        time.sleep(0.5)
        again = shots.add("again", s.grab_field())
        check_picture(c, again, "after the second F2")
        check_start_place(c, again, "after the second F2")
        expect_exit_zero(c, s, "in the second game")


def wait_for_box(s, since):
    def box():
        s.game.check_alive("the game, waiting for its end")
        return s.box_window()
    return drive.wait_until("the end-of-game box 40 s after F2", box, since + 40 - time.monotonic(), 0.1)


def x11_focus_loss(binary, c, shots):
    """Left held while another window takes the focus and released there:
    back in the game, the ship must not be turning any more."""
    with drive.X11Session() as s:
        win = s.launch(binary)
        s.tap("F2")
        time.sleep(0.3)
        held = s.keys([("down", "Left")], background=True)
        held.wait()
        time.sleep(0.2)
        c.check(count_outlines(s, shots, "held") > 1, "held Left did not turn the ship")

        other = subprocess.Popen(["xmessage", "-geometry", "+0+0", "another window"], env=s.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wid = drive.wait_until("the other window", lambda: drive.run(
                ["xdotool", "search", "--onlyvisible", "--class", "^Xmessage$"], s.env,
                check=False).split(), 10)[-1].decode()
            drive.run(["xdotool", "windowfocus", "--sync", wid], s.env)
            time.sleep(0.2)
            s.keys([("up", "Left")])  # lands in the other window
            time.sleep(0.2)
            s.focus(win)
            time.sleep(0.2)
            n = count_outlines(s, shots, "refocused")
            c.check(n == 1, "back in the game with Left released elsewhere, the ship still turns "
                    "(%d outlines in 10 frames)" % n, NEEDS_FOCUS_RELEASE)
            # The keys still reach the game: a held Right turns it.
            before = shape(ship_points(s.grab_field()))
            s.hold("Right", 0.3)
            c.check(shape(ship_points(s.grab_field())) != before,
                    "back in the game, held Right did not turn the ship")
        finally:
            other.kill()
            other.wait()
        s.game.check_alive("the focus-loss test")
        expect_exit_zero(c, s, "after the focus came back")


def count_outlines(s, shots, name):
    """Different ship outlines over ten reads a frame apart."""
    seen = set()
    for i in range(10):
        field = s.grab_field()
        if i == 0:
            shots.add(name, field)
        seen.add(shape(ship_points(field)) if field.count(CYAN) else None)
        time.sleep(0.035)
    return len(seen)


def shown_field(c, shots, img, name):
    """Keeps the picture and finds the playfield on it: (x, y, w, h), or
    None with the failure recorded."""
    shots.add(name, img)
    try:
        return locate_field(img)
    except DriveError as e:
        c.fail("%s: %s" % (name, e))
        return None


def scale_check(c, shots, img, scale, name):
    """The playfield exactly 600N x 400N device pixels, N = round(scale) but
    at least 1, and every game pixel an equal N x N block."""
    n = max(1, math.floor(scale + 0.5))
    found = shown_field(c, shots, img, name)
    if not found:
        return
    x, y, w, h = found
    log("%s: window %dx%d, playfield %dx%d at (%d, %d), want %dx%d"
        % (name, img.width, img.height, w, h, x, y, FIELD_W * n, FIELD_H * n))
    if not c.check((w, h) == (FIELD_W * n, FIELD_H * n), "%s: the playfield is %dx%d device "
                   "pixels, not %dx%d" % (name, w, h, FIELD_W * n, FIELD_H * n), NEEDS_WHOLE_SCALE):
        return
    field = img.crop(x, y, w, h)
    bad = uneven_blocks(field, n)
    c.check(not bad, "%s: the playfield is not made of %dx%d blocks (first differences at %s)"
            % (name, n, n, bad), NEEDS_WHOLE_SCALE)
    c.check(field.count(RED) >= 100 * n * n and field.count(CYAN) >= 100 * n * n,
            "%s: no game on the playfield (red %d, cyan %d pixels)"
            % (name, field.count(RED), field.count(CYAN)))


X11_SCALE_CASES = [
    ("screen_1.25", "QT_SCREEN_SCALE_FACTORS", 1.25),
    ("screen_1.5", "QT_SCREEN_SCALE_FACTORS", 1.5),
    ("screen_1.75", "QT_SCREEN_SCALE_FACTORS", 1.75),
    ("app_1.25", "QT_SCALE_FACTOR", 1.25),
    ("app_1.5", "QT_SCALE_FACTOR", 1.5),
    ("app_1.75", "QT_SCALE_FACTOR", 1.75),
]


def x11_scale(binary, c, shots):
    with drive.X11Session(size="2048x1536") as s:
        for name, variable, scale in X11_SCALE_CASES:
            log("case %s: %s=%g" % (name, variable, scale))
            win = s.launch(binary, {variable: "%g" % scale})
            s.tap("F2")
            time.sleep(0.5)
            scale_check(c, shots, s.grab(win), scale, name)
            expect_exit_zero(c, s, "in case " + name)


def downscaled_check(c, shots, img, scale, name):
    """What Qt 6.4 can show at a fractional output scale. It has no
    fractional-scale protocol: sway asks it for buffer scale 2 (the scale
    rounded up), it renders the playfield as 1200 x 800 whole 2x2 blocks,
    and sway shrinks that buffer by scale / 2 into the output. The picture
    is then 600 * scale by 400 * scale output pixels, resampled, so no block
    can be whole; the game has no say in that. What is true and worth
    holding: the window is there, the playfield has that resampled size
    (give or take the blur along its edges), and the game is on it."""
    found = shown_field(c, shots, img, name)
    if not found:
        return
    x, y, w, h = found
    want_w, want_h = round(FIELD_W * scale), round(FIELD_H * scale)
    field = img.crop(x, y, w, h)
    log("%s: window %dx%d, playfield %dx%d at (%d, %d), about %dx%d expected; "
        "even 2x2 blocks: %s; exact red %d, cyan %d, black %d pixels; %d colours"
        % (name, img.width, img.height, w, h, x, y, want_w, want_h,
           not uneven_blocks(field, 2), field.count(RED), field.count(CYAN),
           field.count(BLACK), colours(field)))
    c.check(abs(w - want_w) <= 2 and abs(h - want_h) <= 2,
            "%s: the playfield is %dx%d output pixels, not about %dx%d (600x400 rendered at "
            "buffer scale 2, shown at %g / 2)" % (name, w, h, want_w, want_h, scale))
    # Inside the target and the ship the colours survive the resampling.
    red, cyan = near(field, RED), near(field, CYAN)
    c.check(red >= 50 and cyan >= 50, "%s: no game on the playfield (reddish %d, cyanish %d "
            "pixels)" % (name, red, cyan))


def near(img, colour, tolerance=48):
    """Pixels within `tolerance` of `colour` in every channel."""
    rgb = img.rgb
    return sum(1 for i in range(0, len(rgb), 3)
               if all(abs(rgb[i + k] - colour[k]) <= tolerance for k in range(3)))


def colours(img):
    rgb = img.rgb
    return len({rgb[i:i + 3] for i in range(0, len(rgb), 3)})


# The Qt the program was built with (--qt-version). Qt learned Wayland's
# fractional-scale protocol in 6.5.
QT_VERSION = (6, 4)
FRACTIONAL_SCALE_QT = (6, 5)


def fractional_check():
    """The check a fractional output scale's picture must pass. From Qt 6.5
    sway tells the game the scale itself: the game draws whole N x N blocks,
    as on X11. Qt 6.4 gets only a whole buffer scale; see downscaled_check."""
    return scale_check if QT_VERSION >= FRACTIONAL_SCALE_QT else downscaled_check


def wayland_scale(binary, c, shots):
    # A whole-number scale reaches every Qt as such: the playfield must be
    # exactly 1200x800 with every game pixel a whole 2x2 block.
    for name, scale, check in [("output_2", 2, scale_check),
                               ("output_1.5", 1.5, fractional_check())]:
        log("case %s: sway output at scale %g, checked by %s for Qt %s"
            % (name, scale, check.__name__, ".".join(map(str, QT_VERSION))))
        with drive.SwaySession(size="1920x1200", scale=scale) as s:
            win = s.launch(binary)
            log("%s: window %r in logical pixels" % (name, win))
            s.tap("F2")
            time.sleep(0.5)
            check(c, shots, s.grab(win), scale, name)
            expect_exit_zero(c, s, "at output scale %g" % scale)


def x11_display_lost(binary, c, shots):
    """The X server killed in mid-game: exit code 1 and one line, in 2 s."""
    with drive.X11Session() as s:
        drive.Soak.server_lost(s, c, binary)


def wayland_display_lost(binary, c, shots):
    """The compositor killed in mid-game: exit code 1 and one line, in 2 s."""
    with drive.SwaySession() as s:
        drive.Soak.server_lost(s, c, binary)


TESTS = {f.__name__: f for f in (x11_play, wayland_play, x11_focus_loss, x11_scale, wayland_scale,
                                 x11_display_lost, wayland_display_lost)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("name", choices=sorted(TESTS))
    parser.add_argument("--binary", required=True)
    parser.add_argument("--shots", help="keep every screenshot in this folder")
    parser.add_argument("--qt-version", default="6.4",
                        help="the Qt the program was built with (what CMake found)")
    args = parser.parse_args()
    global QT_VERSION
    QT_VERSION = tuple(int(n) for n in args.qt_version.split(".")[:2])
    c = Checks()
    shots = Shots(args.name, args.shots)
    try:
        TESTS[args.name](os.path.abspath(args.binary), c, shots)
    except DriveError as e:
        c.fail(str(e))
    if args.shots or c.failures:
        shots.keep(args.shots or os.path.join(os.getcwd(), "e2e-shots"))
    return c.verdict("e2e." + args.name)


if __name__ == "__main__":
    sys.exit(main())
