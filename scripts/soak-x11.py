#!/usr/bin/env python3
"""X11 helpers for scripts/soak.sh that xdotool lacks, through libX11 alone.

  soak-x11.py close WID
      Asks the window to close the way a window manager does when the player
      clicks the close button: a WM_PROTOCOLS client message carrying
      WM_DELETE_WINDOW, sent to the window itself. (xdotool windowclose
      destroys the window instead, which no player can do.)

  soak-x11.py drift WID SECONDS
      Watches the ship of a running game drift for SECONDS and prints one
      line of key=value figures. Without friction the ship keeps a constant
      velocity of a whole number of pixels per frame once the thrust is off,
      so the distance it covers per second, read off the screen, measures
      the frame rate; and the smallest step it makes between two close
      reads of the screen is that velocity. The ship must drift straight up
      (the heading a game starts with) and no thrust may be given meanwhile;
      turning does not matter, and the number of different outlines seen
      shows whether it turned.

Only the standard library: ctypes over libX11.so.6, which every X client
machine has.
"""

import ctypes
import ctypes.util
import re
import sys
import time

FIELD_W, FIELD_H = 600, 400
SHIP_X = 300           # a game starts the ship at x = 300; drifting up keeps it there
STRIP_HALF = 24        # the ship reaches 16 pixels from its centre
CYAN = re.compile(rb"\xff\xff\x00.", re.S)  # B G R X in a 32-bit little-endian pixel

c_ulong, c_long, c_int = ctypes.c_ulong, ctypes.c_long, ctypes.c_int


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", c_int), ("serial", c_ulong), ("send_event", c_int),
                ("display", ctypes.c_void_p), ("window", c_ulong),
                ("message_type", c_ulong), ("format", c_int), ("l", c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("type", c_int), ("xclient", XClientMessageEvent), ("pad", c_long * 24)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", c_int), ("y", c_int), ("width", c_int), ("height", c_int),
                ("border_width", c_int), ("depth", c_int), ("visual", ctypes.c_void_p),
                ("root", c_ulong), ("c_class", c_int), ("bit_gravity", c_int),
                ("win_gravity", c_int), ("backing_store", c_int),
                ("backing_planes", c_ulong), ("backing_pixel", c_ulong),
                ("save_under", c_int), ("colormap", c_ulong),
                ("map_installed", c_int), ("map_state", c_int),
                ("all_event_masks", c_long), ("your_event_mask", c_long),
                ("do_not_propagate_mask", c_long), ("override_redirect", c_int),
                ("screen", ctypes.c_void_p)]


class XImage(ctypes.Structure):
    _fields_ = [("width", c_int), ("height", c_int), ("xoffset", c_int), ("format", c_int),
                ("data", ctypes.POINTER(ctypes.c_char)), ("byte_order", c_int),
                ("bitmap_unit", c_int), ("bitmap_bit_order", c_int), ("bitmap_pad", c_int),
                ("depth", c_int), ("bytes_per_line", c_int), ("bits_per_pixel", c_int),
                ("red_mask", c_ulong), ("green_mask", c_ulong), ("blue_mask", c_ulong)]


ERROR_HANDLER = ctypes.CFUNCTYPE(c_int, ctypes.c_void_p, ctypes.c_void_p)
x_errors = []


@ERROR_HANDLER
def _on_x_error(_display, _event):
    x_errors.append(1)
    return 0


def open_x():
    name = ctypes.util.find_library("X11") or "libX11.so.6"
    x = ctypes.CDLL(name)
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, c_ulong, c_int, c_long, ctypes.POINTER(XEvent)]
    x.XGetImage.restype = ctypes.POINTER(XImage)
    x.XGetImage.argtypes = [ctypes.c_void_p, c_ulong, c_int, c_int, ctypes.c_uint,
                            ctypes.c_uint, c_ulong, c_int]
    x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, c_ulong,
                                       ctypes.POINTER(XWindowAttributes)]
    x.XFree.argtypes = [ctypes.c_void_p]
    x.XSync.argtypes = [ctypes.c_void_p, c_int]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x.XSetErrorHandler(_on_x_error)
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("soak-x11: cannot open the display")
    return x, display


def close_window(wid):
    x, d = open_x()
    ev = XEvent()
    ev.xclient.type = 33  # ClientMessage
    ev.xclient.window = wid
    ev.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
    ev.xclient.format = 32
    ev.xclient.l[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
    ev.xclient.l[1] = 0  # CurrentTime
    x.XSendEvent(d, wid, 0, 0, ctypes.byref(ev))
    x.XSync(d, 0)
    x.XCloseDisplay(d)
    if x_errors:
        sys.exit("soak-x11: the window %#x is gone" % wid)


def ship_rows(x, d, wid, top):
    """Rows of the playfield holding cyan pixels in the strip around the ship."""
    left = SHIP_X - STRIP_HALF
    img = x.XGetImage(d, wid, left, top, 2 * STRIP_HALF, FIELD_H, ~0 & 0xFFFFFFFFFFFFFFFF, 2)
    if not img:
        return None
    im = img.contents
    if im.bits_per_pixel != 32 or im.red_mask != 0xFF0000 or im.byte_order != 0:
        sys.exit("soak-x11: needs a 24-bit little-endian screen (Xvfb -screen 0 WxHx24)")
    bpl = im.bytes_per_line
    data = ctypes.string_at(im.data, bpl * im.height)
    x.XFree(im.data)
    x.XFree(img)
    return [m.start() // bpl for m in CYAN.finditer(data) if m.start() % 4 == 0]


def outline(rows):
    """What a move leaves alone and a turn mostly changes: the number of
    ship pixels and the height they span, across the wrap."""
    ys = sorted(set(rows))
    gaps = [b - a for a, b in zip(ys, ys[1:])] + [ys[0] + FIELD_H - ys[-1]]
    return len(rows), FIELD_H - max(gaps) + 1


def circular_mean(rows):
    import math
    s = sum(math.sin(2 * math.pi * r / FIELD_H) for r in rows)
    c = sum(math.cos(2 * math.pi * r / FIELD_H) for r in rows)
    return (math.atan2(s, c) * FIELD_H / (2 * math.pi)) % FIELD_H


def drift(wid, seconds):
    x, d = open_x()
    attrs = XWindowAttributes()
    x.XGetWindowAttributes(d, wid, ctypes.byref(attrs))
    if x_errors or attrs.width != FIELD_W or attrs.height < FIELD_H:
        sys.exit("soak-x11: %#x is not the game window" % wid)
    top = attrs.height - FIELD_H  # the playfield fills the window below the menu bar

    times, ys, raw = [], [], []
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        before = time.monotonic()
        rows = ship_rows(x, d, wid, top)
        after = time.monotonic()
        if x_errors:
            sys.exit("soak-x11: the game window went away")
        if rows:
            times.append((before + after) / 2)
            raw.append(rows)
            ys.append(circular_mean(rows))
        time.sleep(0.008)
    x.XCloseDisplay(d)
    if len(ys) < 10:
        print("ok=0 reason=no-ship samples=%d" % len(ys))
        return

    # Upward drift: y falls. Steps are unwrapped across the playfield's edges.
    dist, steps = [0.0], []
    for a, b in zip(ys, ys[1:]):
        step = (a - b + FIELD_H / 4) % FIELD_H - FIELD_H / 4
        steps.append(step)
        dist.append(dist[-1] + step)
    n = len(times)
    mt, md = sum(times) / n, sum(dist) / n
    sxx = sum((t - mt) ** 2 for t in times)
    sxy = sum((t - mt) * (s - md) for t, s in zip(times, dist))
    px_per_s = sxy / sxx

    # The velocity: the commonest whole step between two reads with the same
    # outline (no turn in between), where exactly one frame came between.
    counts = {}
    for r0, r1, step in zip(raw, raw[1:], steps):
        k = round(step)
        if k > 0 and abs(step - k) < 0.01 and len(r0) == len(r1):
            counts[k] = counts.get(k, 0) + 1
    velocity = min((k for k in counts if counts[k] >= 3), default=0)
    gaps = [b - a for a, b in zip(times, times[1:])]
    # Unwrapping is sound only while no read came more than a quarter of the
    # field's height of travel after the one before.
    max_step = max(abs(s) for s in steps)
    outlines = len({outline(r) for r in raw})
    ok = max_step < FIELD_H / 4 - 20 and px_per_s > 0
    fps = px_per_s / velocity if velocity else 0.0
    print("ok=%d px_per_s=%.2f velocity=%d fps=%.2f outlines=%d samples=%d max_gap_ms=%.0f"
          " max_step=%.0f" % (ok, px_per_s, velocity, fps, outlines, n, 1000 * max(gaps), max_step))


def main(argv):
    if len(argv) == 3 and argv[1] == "close":
        close_window(int(argv[2], 0))
    elif len(argv) == 4 and argv[1] == "drift":
        drift(int(argv[2], 0), float(argv[3]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
