"""What a player sees of a ship drifting at a constant speed, on Xvfb: the
window read as often as it can be (every millisecond or two), the ship found
in each picture, and the pictures laid against the screen's refreshes.

The rules step every 30 ms, the screen refreshes every 16.7; a drawing of a
picture a step shows the ship still for one refresh and then a whole step
further on. Between steps the ship must be drawn part of the way: a new
picture at nearly every refresh, each refresh moving the ship by about what
its time asks for at the drift's speed, and no picture a whole step on from
the one before."""

import math
import re
import time

import pytest
from Xlib import X

from spindart_drive.common import FIELD_H, START_X, STRIP_HALF, log, run
from spindart_drive.x11 import X11Session, XConnection

# Two games of a few seconds each.
CTEST_TIMEOUT = 60

STEP_S = 0.030   # the rules' step
THRUST = 4       # pixels a step that a step of thrust adds, pointing up
READ_S = 2.5     # how long the drift is read
READ_EVERY_S = 0.002


def screen_hz(env):
    """The screen's refresh rate as Qt takes it: Xvfb's RandR mode says
    0 Hz, for which Qt assumes 60."""
    out = run(["xrandr", "-q"], env).decode()
    m = re.search(r"\s([\d.]+)\*", out)
    hz = float(m.group(1)) if m else 0.0
    return hz if hz >= 1 else 60.0


def cyan_rows(data, width):
    """The rows of the strip's BGRX pixels that hold cyan (the ship), once
    per pixel."""
    rows = []
    for m in re.finditer(rb"\xff\xff\x00", data):
        if m.start() % 4 == 0:
            rows.append(m.start() // 4 // width)
    return rows


def circular_mean(rows):
    """The ship's height on the field, across the top and bottom edges."""
    s = sum(math.sin(2 * math.pi * r / FIELD_H) for r in rows)
    c = sum(math.cos(2 * math.pi * r / FIELD_H) for r in rows)
    return (math.atan2(s, c) * FIELD_H / (2 * math.pi)) % FIELD_H


def upwards(a, b):
    """How far the ship went up from height a to height b, the short way."""
    return (a - b + FIELD_H / 4) % FIELD_H - FIELD_H / 4


def read_pictures(s, seconds):
    """Every different picture of the ship in the strip it drifts up in, as
    (when it was first seen, its height), read about every READ_EVERY_S:
    often enough to place each picture well inside its refresh, and no
    more, since every read keeps the X server (and a core) from the game."""
    fx, fy, _, _ = s.field()
    x, w = fx + START_X - STRIP_HALF, 2 * STRIP_HALF
    pictures, reads = [], 0
    with XConnection(s.xvfb.display) as xc:
        window = xc.d.create_resource_object("window", s.win.handle)
        last, last_data = None, None
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            before = time.monotonic()
            data = window.get_image(x, fy, w, FIELD_H, X.ZPixmap, 0xFFFFFFFF).data
            after = time.monotonic()
            reads += 1
            # Looked into only when it changed: the reader's own CPU time is
            # taken from the game and the server on a busy machine.
            if data != last_data:
                last_data = data
                rows = cyan_rows(data, w)
                if rows and rows != last:
                    pictures.append(((before + after) / 2, circular_mean(rows)))
                    last = rows
            time.sleep(max(0.0, before + READ_EVERY_S - time.monotonic()))
    return pictures, reads


def smoothness(pictures, hz):
    """The figures of a drift read by read_pictures, against refreshes at
    `hz`: the speed, the share of refreshes with a new picture, the judder
    and the 95th percentile of the moves from one picture to the next."""
    t0 = pictures[0][0]
    times = [t - t0 for t, _ in pictures]
    gone = [0.0]
    for (_, a), (_, b) in zip(pictures, pictures[1:]):
        gone.append(gone[-1] + upwards(a, b))
    n = len(times)
    mt, mg = sum(times) / n, sum(gone) / n
    speed = (sum((t - mt) * (g - mg) for t, g in zip(times, gone))
             / sum((t - mt) ** 2 for t in times))  # pixels a second

    # The refreshes: a clock at the screen's rate, in the phase the pictures
    # come in, each looked at half a period after a picture is due, so that
    # a picture a refresh shows as one new picture in every period.
    period = 1 / hz
    angle = [2 * math.pi * (t % period) / period for t in times]
    phase = math.atan2(sum(map(math.sin, angle)), sum(map(math.cos, angle))) % (2 * math.pi)
    first = phase / (2 * math.pi) * period + period / 2

    def shown_at(t):
        i = 0
        lo, hi = 0, n - 1
        while lo <= hi:  # the last picture that appeared by t
            mid = (lo + hi) // 2
            if times[mid] <= t:
                i, lo = mid, mid + 1
            else:
                hi = mid - 1
        return i

    looks = [shown_at(first + k * period) for k in range(int((times[-1] - first) / period))]
    new = sum(1 for a, b in zip(looks, looks[1:]) if b != a)
    errors = [gone[b] - gone[a] - speed * period for a, b in zip(looks, looks[1:])]
    moves = sorted(abs(b - a) for a, b in zip(gone, gone[1:]))
    return {
        "step_px": speed * STEP_S,
        "new_per_refresh": new / (len(looks) - 1),
        "judder_px": math.sqrt(sum(e * e for e in errors) / len(errors)),
        "p95_move_px": moves[min(len(moves) - 1, int(0.95 * len(moves)))],
        "pictures": n,
    }


@pytest.mark.parametrize("speed", [12, 20])
def test_drift(binary, checks, shots, speed):
    """Thrust straight up for speed/4 steps, then drift: a new picture at 90 %
    of the refreshes or more, judder at most 1.5 pixels or a tenth of a
    step's move where that is larger, and at the 95th percentile no move
    from one picture to the next over three quarters of a step's move."""
    with X11Session() as s:
        s.launch(binary)
        hz = screen_hz(s.env)
        s.tap("F2")
        time.sleep(0.3)
        shots.add("field", s.grab_field())
        # Held half a step short of speed/4 steps: the key comes up a few
        # milliseconds late more often than early, and the measured speed
        # is what the checks go by.
        s.keys([("down", "space"), ("wait", (speed / THRUST - 0.5) * STEP_S), ("up", "space")])
        time.sleep(0.3)
        pictures, reads = read_pictures(s, READ_S)
        s.game.check_alive("after the drift")
        assert len(pictures) > 10, "the ship was seen in %d pictures of %d reads" % (
            len(pictures), reads)
        f = smoothness(pictures, hz)
        log("speed %d: %d reads in %.1f s, screen %g Hz: %s" % (
            speed, reads, READ_S, hz, " ".join("%s=%.3g" % kv for kv in f.items())))
        step = round(f["step_px"] / THRUST) * THRUST
        checks.check(abs(step - speed) <= THRUST,
                     "the ship drifts %.1f pixels a step, not about %d" % (f["step_px"], speed))
        checks.check(reads / READ_S >= 5 * hz, "only %d reads a second, too few to see every "
                     "refresh" % (reads / READ_S))
        checks.check(f["new_per_refresh"] >= 0.9, "a new picture at %.0f %% of the refreshes"
                     % (100 * f["new_per_refresh"]))
        judder_limit = max(1.5, 0.1 * step)
        checks.check(f["judder_px"] <= judder_limit, "judder %.2f pixels, over %.2f"
                     % (f["judder_px"], judder_limit))
        checks.check(f["p95_move_px"] <= 0.75 * step,
                     "95th percentile of the moves %.1f pixels, over three quarters of %d"
                     % (f["p95_move_px"], step))
        s.close_expecting_zero(checks, "after the drift")
    checks.assert_all()
