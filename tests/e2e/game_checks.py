"""What the end-to-end tests look for on the game's pictures: the field, the
target and the ship, where the ship is and which way it points, and the
playfield's size and blocks at a screen scale."""

import math
import time

from spindart_drive.common import (BLACK, CYAN, FIELD_H, FIELD_W, RED, START_X, START_Y,
                                   DriveError, log)
from spindart_drive.pictures import colours, locate_field, near, uneven_blocks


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
                   "pixels, not %dx%d" % (name, w, h, FIELD_W * n, FIELD_H * n)):
        return
    field = img.crop(x, y, w, h)
    bad = uneven_blocks(field, n)
    c.check(not bad, "%s: the playfield is not made of %dx%d blocks (first differences at %s)"
            % (name, n, n, bad))
    c.check(field.count(RED) >= 100 * n * n and field.count(CYAN) >= 100 * n * n,
            "%s: no game on the playfield (red %d, cyan %d pixels)"
            % (name, field.count(RED), field.count(CYAN)))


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
