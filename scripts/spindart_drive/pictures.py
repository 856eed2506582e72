"""Pictures of the game's window in device pixels, and what the checks read
off them: where the playfield is, whether it is made of whole blocks, how
many pixels of a colour, and the frame rate from the ship's drift."""

import bisect
import io
import math
import re

import PIL.Image

from .common import FIELD_H, DriveError

# Every start of a cyan pixel, also where a false match would overlap it.
_CYAN_AT = re.compile(rb"(?=\x00\xff\xff)")


class Image:
    """Device pixels, 8-bit RGB, rows top to bottom."""

    def __init__(self, width, height, rgb):
        if len(rgb) != width * height * 3:
            raise ValueError("%dx%d picture with %d bytes" % (width, height, len(rgb)))
        self.width, self.height, self.rgb = width, height, bytes(rgb)

    @classmethod
    def from_pil(cls, picture):
        rgb = picture.convert("RGB")
        return cls(rgb.width, rgb.height, rgb.tobytes())

    @classmethod
    def decode(cls, data):
        """A picture file's bytes, in any format Pillow reads: grim's PPM,
        weston's PNG."""
        try:
            return cls.from_pil(PIL.Image.open(io.BytesIO(data)))
        except (OSError, ValueError) as e:
            raise DriveError("not a picture: %s" % e)

    @classmethod
    def from_bgrx(cls, width, height, data, stride=0):
        """32-bit pixels as X11 and QImage keep them on a little-endian
        machine: B, G, R and a fourth byte; rows `stride` bytes apart
        (0: packed)."""
        return cls.from_pil(PIL.Image.frombuffer("RGB", (width, height), bytes(data), "raw",
                                                 "BGRX", stride, 1))

    def to_pil(self):
        return PIL.Image.frombytes("RGB", (self.width, self.height), self.rgb)

    def save(self, path):
        """Into a file of the format its name says (PNG to look at); the path."""
        self.to_pil().save(path)
        return path

    def row(self, y, x=0, width=None):
        width = self.width - x if width is None else width
        start = (y * self.width + x) * 3
        return self.rgb[start:start + width * 3]

    def pixel(self, x, y):
        return self.row(y, x, 1)

    def crop(self, x, y, width, height):
        return Image(width, height, b"".join(self.row(y + r, x, width) for r in range(height)))

    def count(self, colour):
        """Pixels of exactly this colour."""
        return _count_colour(self.rgb, colour)

    def cyan_points(self):
        """(x, y) of every cyan pixel: the ship."""
        w = self.width
        return [((m.start() // 3) % w, (m.start() // 3) // w)
                for m in _CYAN_AT.finditer(self.rgb) if m.start() % 3 == 0]

    def black_mask(self):
        """One byte a pixel, 0 exactly where the pixel is black."""
        r = int.from_bytes(self.rgb[0::3], "big")
        g = int.from_bytes(self.rgb[1::3], "big")
        b = int.from_bytes(self.rgb[2::3], "big")
        # A byte of the OR is 0 only where all three channels are 0; as 0xff
        # elsewhere it would need per-byte work, and any non-zero will do.
        return (r | g | b).to_bytes(self.width * self.height, "big")


def _count_colour(rgb, colour):
    pattern = re.compile(b"(?=" + re.escape(colour) + b")")
    return sum(1 for m in pattern.finditer(rgb) if m.start() % 3 == 0)


def locate_field(img):
    """The playfield in a picture of the window: (x, y, width, height) of the
    block of rows and columns that are mostly black. The menu bar above it
    and anything around it are light; the ship and the target take at most
    a few dozen pixels of any row or column of the field."""
    mask = img.black_mask()
    w, h = img.width, img.height
    rows = [mask[y * w:(y + 1) * w].count(0) for y in range(h)]
    best = max(rows)
    if best < 50:
        raise DriveError("no playfield in a %dx%d picture (no black rows)" % (w, h))
    y0 = rows.index(best)
    top, bottom = y0, y0
    while top > 0 and rows[top - 1] >= best // 2:
        top -= 1
    while bottom + 1 < h and rows[bottom + 1] >= best // 2:
        bottom += 1
    band = mask[top * w:(bottom + 1) * w]
    height = bottom - top + 1
    cols = [band[x::w].count(0) for x in range(w)]
    x0 = cols.index(max(cols))
    left, right = x0, x0
    while left > 0 and cols[left - 1] >= height // 2:
        left -= 1
    while right + 1 < w and cols[right + 1] >= height // 2:
        right += 1
    return left, top, right - left + 1, height


def uneven_blocks(img, n):
    """Where the picture is not made of equal n x n blocks from its top-left
    corner: a list of (x, y) of the first differing pixels, at most 5."""
    bad = []
    for by in range(0, img.height, n):
        first = img.row(by)
        # The first row of the band, each n-th pixel repeated n times.
        expect = b"".join(first[3 * x:3 * x + 3] * n for x in range(0, img.width, n))
        expect = expect[:len(first)]
        for y in range(by, min(by + n, img.height)):
            line = img.row(y)
            if line != expect:
                x = next(i for i in range(img.width) if line[3 * i:3 * i + 3] != expect[3 * i:3 * i + 3])
                bad.append((x, y))
                if len(bad) >= 5:
                    return bad
                break
    return bad


# --- the ship's drift: the frame rate read off the screen ---

def cyan_rows(strip):
    """Rows of a picture holding cyan pixels, once per pixel."""
    w = strip.width
    return [(m.start() // 3) // w for m in _CYAN_AT.finditer(strip.rgb) if m.start() % 3 == 0]


def outline(rows):
    """What a move leaves alone and a turn mostly changes: the number of
    ship pixels and the height they span, across the wrap."""
    ys = sorted(set(rows))
    gaps = [b - a for a, b in zip(ys, ys[1:])] + [ys[0] + FIELD_H - ys[-1]]
    return len(rows), FIELD_H - max(gaps) + 1


def bgrx_cyan_rows(data, stride):
    """The rows of 32-bit B, G, R, X pixels, rows `stride` bytes apart, that
    hold cyan (the ship), once per pixel."""
    return [m.start() // stride for m in re.finditer(rb"\xff\xff\x00", data)
            if m.start() % 4 == 0]


def circular_mean(rows):
    """The ship's height on the field, across the top and bottom edges."""
    s = sum(math.sin(2 * math.pi * r / FIELD_H) for r in rows)
    c = sum(math.cos(2 * math.pi * r / FIELD_H) for r in rows)
    return (math.atan2(s, c) * FIELD_H / (2 * math.pi)) % FIELD_H


def upwards(a, b):
    """How far the ship went up from height a to height b, the short way."""
    return (a - b + FIELD_H / 4) % FIELD_H - FIELD_H / 4


def refresh_clock(times, hz):
    """Where a reader that only sees when each picture appeared must look
    for the screen's refreshes at `hz`: a clock at that rate, in the phase
    the pictures come in, each look half a period after a picture is due,
    so that a picture a refresh shows as one new picture in every period."""
    period = 1 / hz
    t0 = times[0]
    angle = [2 * math.pi * ((t - t0) % period) / period for t in times]
    phase = math.atan2(sum(map(math.sin, angle)), sum(map(math.cos, angle))) % (2 * math.pi)
    first = phase / (2 * math.pi) * period + period / 2
    return [t0 + first + k * period for k in range(int((times[-1] - t0 - first) / period))]


def smoothness(pictures, refreshes, step_s):
    """How smoothly a ship drifting up at a constant speed moved, from every
    different picture of it as (when it appeared, its height), against the
    times of the screen's refreshes (each picture shows from its time on),
    for rules that step every `step_s` seconds: its move a step, the share
    of refreshes that brought a new picture, the judder (the RMS over the
    refreshes of each refresh's move less the move its elapsed time asks
    for at the drift's speed) and the 95th percentile of the moves from one
    picture to the next."""
    times = [t for t, _ in pictures]
    gone = [0.0]
    for (_, a), (_, b) in zip(pictures, pictures[1:]):
        gone.append(gone[-1] + upwards(a, b))
    n = len(times)
    mt, mg = sum(times) / n, sum(gone) / n
    speed = (sum((t - mt) * (g - mg) for t, g in zip(times, gone))
             / sum((t - mt) ** 2 for t in times))  # pixels a second
    looks = [t for t in refreshes if times[0] <= t <= times[-1]]
    shown = [bisect.bisect_right(times, t) - 1 for t in looks]
    new = sum(1 for a, b in zip(shown, shown[1:]) if b != a)
    errors = [gone[b] - gone[a] - speed * (t1 - t0)
              for a, b, t0, t1 in zip(shown, shown[1:], looks, looks[1:])]
    moves = sorted(abs(b - a) for a, b in zip(gone, gone[1:]))
    return {
        "step_px": speed * step_s,
        "new_per_refresh": new / (len(looks) - 1),
        "judder_px": math.sqrt(sum(e * e for e in errors) / len(errors)),
        "p95_move_px": moves[min(len(moves) - 1, int(0.95 * len(moves)))],
        "pictures": n,
        "refreshes": len(looks),
    }


def analyse_drift(samples):
    """Figures of a ship drifting straight up, from (time, cyan rows) reads
    of the strip of the field it drifts in: its speed in pixels a second,
    the new pictures a second, and the steps a second where they can be
    told from the pictures.

    Without friction the ship keeps a constant velocity of a whole number of
    pixels a step once the thrust is off. Where the game draws a picture a
    step, the step between two reads with one picture between them is that
    velocity, and the speed over it is the steps a second. Reads faster
    than the pictures (X11) see mostly moves of one step; slower ones (a
    screenshot tool on Wayland) see multiples of it, so the velocity is the
    commonest small move checked against the greatest common divisor of all
    exact moves. Where the game draws between steps, each picture moves the
    ship part of a step, the moves are not all multiples of the commonest
    one, and the steps cannot be told apart: the velocity and the steps a
    second are then 0 (`whole_steps` 0) and the speed, which follows the
    steps as the velocity stays the same, is what is left to compare.
    Turning does not matter; the number of different outlines seen shows
    whether it turned."""
    samples = [(t, r) for t, r in samples if r]
    if len(samples) < 10:
        return {"ok": 0, "reason": "no-ship", "samples": len(samples)}
    times = [t for t, _ in samples]
    raw = [r for _, r in samples]
    ys = [circular_mean(r) for r in raw]
    # Upward drift: y falls. Moves are unwrapped across the field's edges.
    dist, steps = [0.0], []
    for a, b in zip(ys, ys[1:]):
        step = upwards(a, b)
        steps.append(step)
        dist.append(dist[-1] + step)
    n = len(times)
    mt, md = sum(times) / n, sum(dist) / n
    sxx = sum((t - mt) ** 2 for t in times)
    sxy = sum((t - mt) * (s - md) for t, s in zip(times, dist))
    px_per_s = sxy / sxx if sxx else 0.0
    new_pictures = sum(1 for r0, r1 in zip(raw, raw[1:]) if r0 != r1)

    counts = {}
    exact = []
    for r0, r1, step in zip(raw, raw[1:], steps):
        k = round(step)
        if k > 0 and abs(step - k) < 0.01 and outline(r0) == outline(r1):
            counts[k] = counts.get(k, 0) + 1
            exact.append(k)
    velocity = min((k for k in counts if counts[k] >= 3), default=0)
    # A picture a step moves the ship a whole number of steps: each exact
    # move a multiple of the commonest small one, or, where slow reads saw
    # that one step rarely, of their greatest common divisor, seen at least
    # once as a move of its own (moves part of a step apart, 6 and 7 pixels,
    # have a divisor no picture moved by).
    common = 0
    for k in exact:
        common = math.gcd(common, k)
    whole = velocity > 0 and all(k % velocity == 0 for k in exact)
    if velocity and not whole and common in counts:
        velocity, whole = common, True
    span = times[-1] - times[0]
    pictures_per_s = new_pictures / span
    # Reads well ahead of the pictures see each one: a picture a step then
    # comes about once a step, where a move of a pixel at every refresh of
    # a fast screen would be taken for several steps a picture.
    if whole and n / span >= 3 * pictures_per_s and px_per_s / velocity > 1.2 * pictures_per_s:
        whole = False
    if not whole:
        velocity = 0
    gaps = [b - a for a, b in zip(times, times[1:])]
    # Unwrapping is sound only while no read came more than a quarter of the
    # field's height of travel after the one before.
    max_step = max(abs(s) for s in steps)
    ok = max_step < FIELD_H / 4 - 20 and px_per_s > 0
    return {"ok": int(ok), "px_per_s": round(px_per_s, 2),
            "pictures_per_s": round(pictures_per_s, 2),
            "whole_steps": int(whole), "velocity": velocity,
            "fps": round(px_per_s / velocity, 2) if velocity else 0.0,
            "outlines": len({outline(r) for r in raw}), "samples": n,
            "max_gap_ms": round(1000 * max(gaps)), "max_step": round(max_step)}


def drift_line(d):
    return " ".join("%s=%s" % kv for kv in d.items())


def near(img, colour, tolerance=48):
    """Pixels within `tolerance` of `colour` in every channel."""
    rgb = img.rgb
    return sum(1 for i in range(0, len(rgb), 3)
               if all(abs(rgb[i + k] - colour[k]) <= tolerance for k in range(3)))


def colours(img):
    """How many different colours the picture has."""
    rgb = img.rgb
    return len({rgb[i:i + 3] for i in range(0, len(rgb), 3)})


def find_picture(img, part):
    """Where `part` shows, pixel for pixel, inside `img`: (x, y) of its
    top-left corner, or None."""
    first = part.row(0)
    for y in range(img.height - part.height + 1):
        line = img.row(y)
        at = line.find(first)
        while at >= 0:
            x = at // 3
            if at % 3 == 0 and x + part.width <= img.width and all(
                    img.row(y + r, x, part.width) == part.row(r) for r in range(1, part.height)):
                return x, y
            at = line.find(first, at + 1)
    return None
