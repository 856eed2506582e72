"""A ship drifting straight up at a constant speed, as a player sees it: a
game under way and the ship thrust to about a given move a step, then the
strip of the field it drifts in read at every refresh of the screen, and
the different pictures of it found. On Xvfb the window is read as often as
it can be (every millisecond or two) and the refreshes placed by the
pictures' own rhythm; on sway the output is read at each of its refreshes
through screencopy, with the compositor's own times. The picture test
(tests/e2e/test_smooth.py) and the bench (bench/present.py) judge what
these give with pictures.smoothness."""

import re
import time

from Xlib import X

from .common import FIELD_H, START_X, STRIP_HALF, run
from .pictures import bgrx_cyan_rows, circular_mean, refresh_clock
from .screencopy import Screencopy
from .x11 import XConnection

STEP_S = 0.030   # the rules' step
THRUST = 4       # pixels a step that a step of thrust adds, pointing up
READ_EVERY_S = 0.002


def screen_hz(env):
    """The screen's refresh rate as Qt takes it: Xvfb's RandR mode says
    0 Hz, for which Qt assumes 60."""
    out = run(["xrandr", "-q"], env).decode()
    m = re.search(r"\s([\d.]+)\*", out)
    hz = float(m.group(1)) if m else 0.0
    return hz if hz >= 1 else 60.0


def thrust(s, speed):
    """In a game under way on session `s`, the ship, at rest and pointing
    up, thrust straight up to about `speed` pixels a step and left to
    drift."""
    # Held half a step short of speed/4 steps: the key comes up a few
    # milliseconds late more often than early, and the measured speed is
    # what the checks go by.
    s.keys([("down", "space"), ("wait", (speed / THRUST - 0.5) * STEP_S), ("up", "space")])
    time.sleep(0.3)  # the drift's lead-in: the push's last step well past before the reads


def read_x11(s, seconds):
    """Every different picture of the ship in the strip it drifts up in, as
    (when it was first seen, its height), read about every READ_EVERY_S:
    often enough to place each picture well inside its refresh, and no
    more, since every read keeps the X server (and a core) from the game.
    Returns them and the number of reads."""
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
                rows = bgrx_cyan_rows(data, 4 * w)
                if rows and rows != last:
                    pictures.append(((before + after) / 2, circular_mean(rows)))
                    last = rows
            time.sleep(max(0.0, before + READ_EVERY_S - time.monotonic()))
    return pictures, reads


def read_sway(s, seconds):
    """Every refresh of sway's output for `seconds`, in the strip the ship
    drifts up in: the different pictures of the ship as (the refresh that
    first showed it, its height), and the times of all the refreshes read."""
    fx, fy, _, _ = s.field()
    region = (s.win.x + fx + START_X - STRIP_HALF, s.win.y + fy, 2 * STRIP_HALF, FIELD_H)
    with Screencopy(s.wayland_display, region) as reader:
        taken = reader.pictures(seconds)
    pictures, refreshes, last = [], [], None
    for when, _, _, stride, data in taken:
        refreshes.append(when)
        rows = bgrx_cyan_rows(data, stride)
        if rows and rows != last:
            pictures.append((when, circular_mean(rows)))
            last = rows
    return pictures, refreshes


def read(s, seconds):
    """The drift on either platform: the pictures as (when first shown, the
    ship's height) and the refreshes' times, for pictures.smoothness."""
    if s.platform == "wayland":
        return read_sway(s, seconds)
    pictures, _ = read_x11(s, seconds)
    if not pictures:
        return pictures, []
    return pictures, refresh_clock([t for t, _ in pictures], screen_hz(s.env))
