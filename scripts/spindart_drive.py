#!/usr/bin/env python3
"""Drives the real Spindart program as a player would, on X11 or Wayland.

  spindart_drive.py soak [--platform x11|wayland] [--games N] [--binary PATH]
                         [--no-faults] [--no-memory-check]
  spindart_drive.py with-display [--platform x11|wayland] [--size WxH]
                                 [--scale S] -- COMMAND [ARG...]

Plays N whole games in one run of the program (default 10) the way a
player does: F2, Space, Left and Right held down with auto-repeat, storms of
hundreds of key events a second, and Return on the end-of-game box. After
each game it reads the program's resident memory. In the first seconds of
each game it times the frames twice, once in quiet and once under a key
storm, by watching the ship drift across the screen. Then it closes the
window as a window manager would and expects exit code 0.

The fault cases, each with a fresh program: the window closed in mid-game
(exit 0), the window closed while the end-of-game box is open (exit 0), and
the display server killed in mid-game (a message on stderr and a non-zero
exit, not a hang nor a crash, within 2 seconds).

Passes when: no crash, memory after the last game within 1 MB of memory
after the first, frame rate under the storm at least 97 % of the quiet one,
every game 30 seconds long, and every fault case ends as above.
--no-memory-check still reports the memory but does not judge it (a
sanitizer build keeps freed memory in quarantine).

with-display starts the same private server, runs COMMAND on it as the
game would run (DISPLAY or WAYLAND_DISPLAY, QT_QPA_PLATFORM, a private
XDG_RUNTIME_DIR; on Wayland also SWAYSOCK), stops the server and exits with
COMMAND's exit code (128 + n for signal n; 125 if the server never came
up or COMMAND could not be started). The driver's own messages go to
stderr then, so COMMAND's stdout stays its own: bench/run.sh reads the
pacing figures on Wayland through it.

X11 runs on a private Xvfb with xdotool and xset; Wayland on a private
headless sway with wtype, grim and swaymsg (scripts/install-deps.sh). The
same module is the toolkit of the end-to-end tests in tests/e2e.
"""

import argparse
import ctypes
import ctypes.util
import json
import math
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

FIELD_W, FIELD_H = 600, 400
START_X, START_Y = 300, 380          # where a game puts the ship, pointing up
STRIP_HALF = 24                       # the ship reaches 16 pixels from its centre
GAME_SECONDS = 30
APP_ID = "games.spindart.Spindart"

BLACK = b"\x00\x00\x00"
RED = b"\xff\x00\x00"
CYAN = b"\x00\xff\xff"
# Every start of a cyan pixel, also where a false match would overlap it.
_CYAN_AT = re.compile(rb"(?=\x00\xff\xff)")

T_START = time.monotonic()


# with-display moves the driver's messages to stderr, out of the way of the
# command's own output.
LOG_STREAM = sys.stdout


def log(*words):
    print("[%6.1f s] %s" % (time.monotonic() - T_START, " ".join(str(w) for w in words)),
          file=LOG_STREAM, flush=True)


class DriveError(Exception):
    """The run cannot go on: the program or a tool did not do its part."""


# --- pictures ---------------------------------------------------------------

class Image:
    """Device pixels, 8-bit RGB, rows top to bottom."""

    def __init__(self, width, height, rgb):
        if len(rgb) != width * height * 3:
            raise ValueError("%dx%d picture with %d bytes" % (width, height, len(rgb)))
        self.width, self.height, self.rgb = width, height, bytes(rgb)

    @classmethod
    def from_ppm(cls, data):
        # P6, as grim writes it: magic, width, height, maxval, one whitespace.
        m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        if not m or int(m.group(3)) != 255:
            raise DriveError("not an 8-bit PPM picture")
        w, h = int(m.group(1)), int(m.group(2))
        return cls(w, h, data[m.end():m.end() + w * h * 3])

    def to_ppm(self):
        return b"P6\n%d %d\n255\n" % (self.width, self.height) + self.rgb

    def save(self, path):
        """PNG when ImageMagick is there (the way to look at it), else PPM."""
        ppm = path.rsplit(".", 1)[0] + ".ppm"
        with open(ppm, "wb") as f:
            f.write(self.to_ppm())
        if path.endswith(".png") and shutil.which("convert"):
            if subprocess.run(["convert", ppm, path], capture_output=True).returncode == 0:
                os.unlink(ppm)
                return path
        return ppm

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


# --- the ship's drift: the frame rate read off the screen -------------------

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


def circular_mean(rows):
    s = sum(math.sin(2 * math.pi * r / FIELD_H) for r in rows)
    c = sum(math.cos(2 * math.pi * r / FIELD_H) for r in rows)
    return (math.atan2(s, c) * FIELD_H / (2 * math.pi)) % FIELD_H


def analyse_drift(samples):
    """Figures of a ship drifting straight up, from (time, cyan rows) reads
    of the strip of the field it drifts in.

    Without friction the ship keeps a constant velocity of a whole number of
    pixels per frame once the thrust is off, so the distance it covers per
    second measures the frame rate, and the step between two reads with one
    frame between them is that velocity. Reads faster than the frames (X11)
    see mostly steps of one frame; slower ones (a screenshot tool on Wayland)
    see multiples of it, so the velocity is the commonest small step checked
    against the greatest common divisor of all exact steps. Turning does not
    matter; the number of different outlines seen shows whether it turned."""
    samples = [(t, r) for t, r in samples if r]
    if len(samples) < 10:
        return {"ok": 0, "reason": "no-ship", "samples": len(samples)}
    times = [t for t, _ in samples]
    raw = [r for _, r in samples]
    ys = [circular_mean(r) for r in raw]
    # Upward drift: y falls. Steps are unwrapped across the field's edges.
    dist, steps = [0.0], []
    for a, b in zip(ys, ys[1:]):
        step = (a - b + FIELD_H / 4) % FIELD_H - FIELD_H / 4
        steps.append(step)
        dist.append(dist[-1] + step)
    n = len(times)
    mt, md = sum(times) / n, sum(dist) / n
    sxx = sum((t - mt) ** 2 for t in times)
    sxy = sum((t - mt) * (s - md) for t, s in zip(times, dist))
    px_per_s = sxy / sxx if sxx else 0.0

    counts = {}
    exact = []
    for r0, r1, step in zip(raw, raw[1:], steps):
        k = round(step)
        if k > 0 and abs(step - k) < 0.01 and outline(r0) == outline(r1):
            counts[k] = counts.get(k, 0) + 1
            exact.append(k)
    velocity = min((k for k in counts if counts[k] >= 3), default=0)
    if velocity:
        common = 0
        for k in exact:
            common = math.gcd(common, k)
        # Every exact step is a whole number of frames of travel.
        if velocity % common == 0 and common != velocity:
            velocity = common
    gaps = [b - a for a, b in zip(times, times[1:])]
    # Unwrapping is sound only while no read came more than a quarter of the
    # field's height of travel after the one before.
    max_step = max(abs(s) for s in steps)
    ok = max_step < FIELD_H / 4 - 20 and px_per_s > 0
    return {"ok": int(ok), "px_per_s": round(px_per_s, 2), "velocity": velocity,
            "fps": round(px_per_s / velocity, 2) if velocity else 0.0,
            "outlines": len({outline(r) for r in raw}), "samples": n,
            "max_gap_ms": round(1000 * max(gaps)), "max_step": round(max_step)}


def drift_line(d):
    return " ".join("%s=%s" % kv for kv in d.items())


# --- the program -------------------------------------------------------------

class Game:
    """One run of the program; its stderr goes to a file."""

    def __init__(self, binary, env, work):
        self.stderr_path = os.path.join(work, "stderr.%d" % time.monotonic_ns())
        self._stderr = open(self.stderr_path, "wb")
        self.proc = subprocess.Popen([binary], env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=self._stderr)
        self.pid = self.proc.pid

    def alive(self):
        return self.proc.poll() is None

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def wait_exit(self, limit, since=None):
        """Waits up to `limit` seconds from `since` (default now); returns
        (exit code or "hang", seconds taken). A hanging program is killed."""
        since = time.monotonic() if since is None else since
        while self.alive() and time.monotonic() - since < limit:
            time.sleep(0.02)
        took = time.monotonic() - since
        if self.alive():
            self.kill()
            return "hang", took
        return self.proc.returncode, took

    def kill(self):
        if self.alive():
            self.proc.kill()
        self.proc.wait()
        self._stderr.close()

    def rss_kb(self):
        with open("/proc/%d/status" % self.pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        raise DriveError("no VmRSS for %d" % self.pid)

    def check_alive(self, when):
        if not self.alive():
            raise DriveError("the program ended during %s, exit code %s:\n%s"
                             % (when, describe_exit(self.proc.returncode), self.stderr()))


def describe_exit(rc):
    if isinstance(rc, int) and rc < 0:
        try:
            return "signal %s" % signal.Signals(-rc).name
        except ValueError:
            return "signal %d" % -rc
    return str(rc)


def run(cmd, env=None, timeout=15, check=True):
    p = subprocess.run(cmd, env=env, capture_output=True, timeout=timeout)
    if check and p.returncode != 0:
        raise DriveError("%s: exit code %d: %s" % (" ".join(cmd), p.returncode,
                                                  p.stderr.decode(errors="replace").strip()))
    return p.stdout


def wait_until(what, predicate, timeout, interval=0.05):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise DriveError("timed out after %g s waiting for %s" % (timeout, what))
        time.sleep(interval)


# --- X11: a private Xvfb ------------------------------------------------------

class Xvfb:
    """A private X server. Xvfb picks a free display number itself and
    writes it to -displayfd once it accepts clients: no guessing, and no
    race with anyone else starting one."""

    def __init__(self, work, size="1024x768"):
        self.work, self.size = work, size
        self.proc, self.display = None, None

    def start(self):
        r, w = os.pipe()
        log_file = open(os.path.join(self.work, "xvfb.log"), "ab")
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", self.size + "x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(w,), stdin=subprocess.DEVNULL, stdout=log_file, stderr=log_file)
        os.close(w)
        log_file.close()
        got = b""
        end = time.monotonic() + 15
        try:
            while not got.endswith(b"\n"):
                ready, _, _ = select.select([r], [], [], max(0.0, end - time.monotonic()))
                chunk = os.read(r, 32) if ready else b""
                if not chunk:
                    raise DriveError("Xvfb did not start:\n" + self.log_text())
                got += chunk
        finally:
            os.close(r)
        self.display = ":" + got.decode().strip()
        return self.display

    def log_text(self):
        with open(os.path.join(self.work, "xvfb.log"), errors="replace") as f:
            return f.read()

    def stop(self, sig=signal.SIGTERM):
        if not self.proc:
            return
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
        self.proc.wait()
        # A killed server leaves its lock and socket behind: ours to remove.
        n = self.display[1:]
        lock = "/tmp/.X%s-lock" % n
        try:
            with open(lock) as f:
                if f.read().strip() == str(self.proc.pid):
                    os.unlink(lock)
                    if os.path.exists("/tmp/.X11-unix/X" + n):
                        os.unlink("/tmp/.X11-unix/X" + n)
        except FileNotFoundError:
            pass
        self.proc = None


c_ulong, c_long, c_int = ctypes.c_ulong, ctypes.c_long, ctypes.c_int


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", c_int), ("serial", c_ulong), ("send_event", c_int),
                ("display", ctypes.c_void_p), ("window", c_ulong),
                ("message_type", c_ulong), ("format", c_int), ("l", c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", c_int), ("xclient", _XClientMessageEvent), ("pad", c_long * 24)]


class _XWindowAttributes(ctypes.Structure):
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


class _XImage(ctypes.Structure):
    _fields_ = [("width", c_int), ("height", c_int), ("xoffset", c_int), ("format", c_int),
                ("data", ctypes.POINTER(ctypes.c_char)), ("byte_order", c_int),
                ("bitmap_unit", c_int), ("bitmap_bit_order", c_int), ("bitmap_pad", c_int),
                ("depth", c_int), ("bytes_per_line", c_int), ("bits_per_pixel", c_int),
                ("red_mask", c_ulong), ("green_mask", c_ulong), ("blue_mask", c_ulong)]


_X_ERROR_HANDLER = ctypes.CFUNCTYPE(c_int, ctypes.c_void_p, ctypes.c_void_p)
_x_errors = []


@_X_ERROR_HANDLER
def _on_x_error(_display, _event):
    _x_errors.append(1)
    return 0


_xlib = None


def _libx11():
    global _xlib
    if _xlib is None:
        x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XInternAtom.restype = c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, c_int]
        x.XSendEvent.argtypes = [ctypes.c_void_p, c_ulong, c_int, c_long, ctypes.POINTER(_XEvent)]
        x.XGetImage.restype = ctypes.POINTER(_XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, c_ulong, c_int, c_int, ctypes.c_uint,
                                ctypes.c_uint, c_ulong, c_int]
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, c_ulong,
                                           ctypes.POINTER(_XWindowAttributes)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x.XSetErrorHandler(_on_x_error)
        _xlib = x
    return _xlib


class XConnection:
    """A short-lived Xlib connection. Never kept open across a server kill:
    Xlib ends the whole process when its server goes away."""

    def __init__(self, display):
        self.x = _libx11()
        self.d = self.x.XOpenDisplay(display.encode())
        if not self.d:
            raise DriveError("cannot open the X display " + display)
        del _x_errors[:]

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.x.XCloseDisplay(self.d)

    def size(self, wid):
        attrs = _XWindowAttributes()
        self.x.XGetWindowAttributes(self.d, wid, ctypes.byref(attrs))
        if _x_errors:
            raise DriveError("the window %#x is gone" % wid)
        return attrs.width, attrs.height

    def grab(self, wid, x=0, y=0, width=None, height=None):
        if width is None:
            width, height = self.size(wid)
        img = self.x.XGetImage(self.d, wid, x, y, width, height, 0xFFFFFFFF, 2)  # ZPixmap
        if not img or _x_errors:
            raise DriveError("cannot read the window %#x" % wid)
        im = img.contents
        try:
            if im.bits_per_pixel != 32 or im.red_mask != 0xFF0000 or im.byte_order != 0:
                raise DriveError("needs a 24-bit little-endian screen (Xvfb -screen 0 WxHx24)")
            bpl = im.bytes_per_line
            data = ctypes.string_at(im.data, bpl * im.height)
        finally:
            self.x.XFree(im.data)
            self.x.XFree(img)
        if bpl != 4 * width:
            data = b"".join(data[r * bpl:r * bpl + 4 * width] for r in range(height))
        rgb = bytearray(width * height * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = data[2::4], data[1::4], data[0::4]  # B G R X
        return Image(width, height, rgb)

    def close_window(self, wid):
        """The request a window manager sends when the player clicks the
        close button: WM_PROTOCOLS / WM_DELETE_WINDOW, to the window itself.
        (xdotool windowclose destroys the window instead, which no player
        can do.)"""
        ev = _XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = wid
        ev.xclient.message_type = self.x.XInternAtom(self.d, b"WM_PROTOCOLS", 0)
        ev.xclient.format = 32
        ev.xclient.l[0] = self.x.XInternAtom(self.d, b"WM_DELETE_WINDOW", 0)
        ev.xclient.l[1] = 0  # CurrentTime
        self.x.XSendEvent(self.d, wid, 0, 0, ctypes.byref(ev))
        self.x.XSync(self.d, 0)
        if _x_errors:
            raise DriveError("the window %#x is gone" % wid)


class Window:
    """A window of the program: on X11 its id, on Wayland its sway container."""

    def __init__(self, handle, width, height, x=0, y=0):
        self.handle, self.width, self.height, self.x, self.y = handle, width, height, x, y

    def __eq__(self, other):
        return isinstance(other, Window) and self.handle == other.handle

    def __repr__(self):
        return "%s %dx%d" % (self.handle if isinstance(self.handle, str) else hex(self.handle),
                             self.width, self.height)


class Session:
    """A private display server with the program on it, and the player's
    hands: keys, the window manager's close, screenshots."""

    platform = None

    def __init__(self, work=None):
        self.own_work = work is None
        self.work = work or tempfile.mkdtemp(prefix="spindart-drive.")
        self.game_runtime = os.path.join(self.work, "game-runtime")
        os.makedirs(self.game_runtime, mode=0o700, exist_ok=True)
        self.game = None
        self._storm = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *_):
        self.stop()

    def stop(self):
        if self._storm:
            self.storm_stop()
        if self.game:
            self.game.kill()
            self.game = None
        self.stop_server()
        if self.own_work:
            shutil.rmtree(self.work, ignore_errors=True)

    def game_env(self, extra=None):
        env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR",
                     "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR", "SWAYSOCK"):
            env.pop(name, None)
        env["XDG_RUNTIME_DIR"] = self.game_runtime
        env.update(self.display_env())
        env.update(extra or {})
        return env

    def launch(self, binary, extra_env=None):
        """Starts the program; returns once its main window shows, focused."""
        self.before_launch()
        self.game = Game(binary, self.game_env(extra_env), self.work)
        try:
            win = wait_until("the game window", lambda: self._main_or_exit(), 15, 0.1)
        except DriveError:
            raise DriveError("the game window never showed:\n" + self.game.stderr())
        self.win = win
        self.focus(win)
        return win

    def _main_or_exit(self):
        if not self.game.alive():
            raise DriveError("the program ended at start, exit code %s:\n%s"
                             % (describe_exit(self.game.proc.returncode), self.game.stderr()))
        return self.main_window()

    def before_launch(self):
        pass

    def main_window(self):
        """The program's largest visible window: the game's, while no box is up."""
        wins = self.windows()
        return max(wins, key=lambda w: w.width * w.height) if wins else None

    def box_window(self):
        """The end-of-game box: the program's other visible window."""
        for w in self.windows():
            if w != self.win:
                return w
        return None

    def hold(self, key, seconds):
        self.keys([("down", key), ("wait", seconds), ("up", key)])

    def tap(self, key):
        self.keys([("tap", key)])

    # --- key storms: senders pressing and releasing keys as fast as they go,
    # in chunks; a sender is never stopped in mid-chunk, so no key is left
    # held down.
    max_storm_senders = None

    def storm_start(self, senders, keys):
        senders = min(senders, self.max_storm_senders or senders)
        chunk = list(keys) * 6
        stop = threading.Event()
        counts = [0] * senders

        def sender(i):
            while not stop.is_set():
                if self.storm_chunk(chunk) != 0:
                    break
                counts[i] += len(chunk)

        threads = [threading.Thread(target=sender, args=(i,), daemon=True) for i in range(senders)]
        self._storm = (stop, threads, counts, time.monotonic())
        for t in threads:
            t.start()

    def storm_stop(self):
        """Stops the storm; returns the key events (presses and releases)
        sent per second."""
        stop, threads, counts, t0 = self._storm
        stop.set()
        for t in threads:
            t.join()
        self._storm = None
        return round(2 * sum(counts) / (time.monotonic() - t0))

    # --- the field and the ship
    def field(self, win=None):
        """The playfield within the window's picture, in device pixels."""
        return locate_field(self.grab(win or self.win))

    def grab_field(self, win=None):
        img = self.grab(win or self.win)
        x, y, w, h = locate_field(img)
        if (w, h) != (FIELD_W, FIELD_H):
            raise DriveError("the playfield is %dx%d, not %dx%d" % (w, h, FIELD_W, FIELD_H))
        return img.crop(x, y, w, h)

    def measure_drift(self, seconds):
        """Reads the strip of the field around x = 300 as often as it can for
        `seconds`; the ship must be drifting straight up in it."""
        fx, fy, fw, fh = self._field_at
        grab = self.strip_grabber(fx + START_X - STRIP_HALF, fy, 2 * STRIP_HALF, FIELD_H)
        samples = []
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            before = time.monotonic()
            strip = grab()
            after = time.monotonic()
            samples.append(((before + after) / 2, cyan_rows(strip)))
            time.sleep(0.008)
        return analyse_drift(samples)

    def fix_field(self):
        """Finds the playfield once, for the drift reads that follow."""
        self._field_at = self.field()
        if self._field_at[2:] != (FIELD_W, FIELD_H):
            raise DriveError("the playfield is %dx%d, not %dx%d"
                             % (self._field_at[2], self._field_at[3], FIELD_W, FIELD_H))


class X11Session(Session):
    platform = "x11"

    def __init__(self, work=None, size="1024x768"):
        super().__init__(work)
        self.xvfb = Xvfb(self.work, size)

    def start(self):
        display = self.xvfb.start()
        self.env = dict(os.environ, DISPLAY=display)
        self.env.pop("WAYLAND_DISPLAY", None)
        # Held keys must repeat as on a desktop.
        run(["xset", "r", "on"], self.env)
        q = run(["xset", "q"], self.env).decode()
        if not re.search(r"auto repeat:\s*on", q):
            raise DriveError("no auto-repeat on the X server")
        m = re.search(r"auto repeat delay:\s*(\d+)\s+repeat rate:\s*(\d+)", q)
        log("X server %s up (auto repeat delay %s repeat rate %s)" % (display, m.group(1), m.group(2)))

    def stop_server(self):
        self.xvfb.stop()

    def kill_server(self):
        self.xvfb.stop(signal.SIGKILL)

    def display_env(self):
        return {"DISPLAY": self.xvfb.display, "QT_QPA_PLATFORM": "xcb"}

    def windows(self):
        out = run(["xdotool", "search", "--onlyvisible", "--name", "^Spindart$"], self.env,
                  check=False).decode().split()
        wins = []
        with XConnection(self.xvfb.display) as xc:
            for wid in map(int, out):
                try:
                    w, h = xc.size(wid)
                except DriveError:
                    continue
                wins.append(Window(wid, w, h))
        return wins

    def focus(self, win):
        # No window manager: focus is given straight to the window.
        run(["xdotool", "windowfocus", "--sync", str(win.handle)], self.env)

    def keys(self, ops, background=False):
        words = {"down": "keydown", "up": "keyup", "tap": "key", "wait": "sleep"}
        cmd = ["xdotool"]
        for op, arg in ops:
            cmd += [words[op], "%g" % arg if op == "wait" else arg]
        if background:
            return subprocess.Popen(cmd, env=self.env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        run(cmd, self.env, timeout=60)

    def storm_chunk(self, chunk):
        return subprocess.run(["xdotool", "key", "--delay", "1"] + chunk, env=self.env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode

    def grab(self, win, x=0, y=0, width=None, height=None):
        with XConnection(self.xvfb.display) as xc:
            return xc.grab(win.handle, x, y, width, height)

    def strip_grabber(self, x, y, width, height):
        # One connection for the whole measurement; a read takes about a
        # millisecond, well under a frame.
        xc = XConnection(self.xvfb.display)
        wid = self.win.handle
        self._strip_conn = xc
        return lambda: xc.grab(wid, x, y, width, height)

    def measure_drift(self, seconds):
        try:
            return super().measure_drift(seconds)
        finally:
            self._strip_conn.__exit__()

    def close(self, win):
        with XConnection(self.xvfb.display) as xc:
            xc.close_window(win.handle)

    def wm_class(self, win):
        out = run(["xprop", "-id", str(win.handle), "WM_CLASS"], self.env).decode()
        return re.findall(r'"([^"]*)"', out)


# --- Wayland: a private headless sway -----------------------------------------

SWAY_CONFIG = """\
# Written by scripts/spindart_drive.py for a private headless sway.
xwayland disable
output HEADLESS-1 resolution {width}x{height} position 0 0 scale {scale}
default_border none
default_floating_border none
focus_on_window_activation focus
"""


class SwaySession(Session):
    platform = "wayland"

    def __init__(self, work=None, size="1024x768", scale=1):
        super().__init__(work)
        self.size, self.scale = size, scale
        self.sway = None
        self.keeper = None

    def start(self):
        # sway will not run as root; an unprivileged user owns it and its
        # runtime folder, and root (the game, the tools) may still connect.
        os.chmod(self.work, 0o755)
        self.sway_dir = os.path.join(self.work, "sway")
        self.runtime = os.path.join(self.sway_dir, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        w, h = self.size.split("x")
        config = os.path.join(self.sway_dir, "config")
        with open(config, "w") as f:
            f.write(SWAY_CONFIG.format(width=w, height=h, scale=self.scale))
        os.chmod(self.sway_dir, 0o755)
        os.chmod(config, 0o644)
        user = "nobody"
        if os.getuid() == 0:
            import pwd
            pw = pwd.getpwnam(user)
            os.chown(self.runtime, pw.pw_uid, pw.pw_gid)
            cmd = ["setpriv", "--reuid=%s" % user, "--regid=%d" % pw.pw_gid, "--clear-groups",
                   "sway", "-c", config]
        else:
            cmd = ["sway", "-c", config]
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.runtime,
               "XDG_RUNTIME_DIR": self.runtime, "WLR_BACKENDS": "headless",
               "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
        self.sway_log = os.path.join(self.work, "sway.log")
        with open(self.sway_log, "ab") as lf:
            self.sway = subprocess.Popen(cmd, env=env, cwd=self.sway_dir, stdin=subprocess.DEVNULL,
                                         stdout=lf, stderr=lf)

        def sockets():
            if self.sway.poll() is not None:
                raise DriveError("sway ended at start:\n" + open(self.sway_log).read()[-3000:])
            names = os.listdir(self.runtime)
            wl = [n for n in names if re.fullmatch(r"wayland-\d+", n)]
            ipc = [n for n in names if n.startswith("sway-ipc.") and n.endswith(".sock")]
            return (wl[0], ipc[0]) if wl and ipc else None

        wl, ipc = wait_until("sway's sockets", sockets, 15)
        self.wayland_display = os.path.join(self.runtime, wl)
        self.env = dict(os.environ, WAYLAND_DISPLAY=self.wayland_display,
                        SWAYSOCK=os.path.join(self.runtime, ipc), XDG_RUNTIME_DIR=self.game_runtime)
        self.env.pop("DISPLAY", None)
        wait_until("sway's IPC", lambda: subprocess.run(
            ["swaymsg", "-t", "get_version"], env=self.env, capture_output=True).returncode == 0, 10)
        outputs = json.loads(run(["swaymsg", "-r", "-t", "get_outputs"], self.env))
        out = outputs[0]
        log("sway up (%s, %s %dx%d scale %s)" % (wl, out["name"], out["current_mode"]["width"],
                                                 out["current_mode"]["height"], out["scale"]))

    def stop_server(self):
        if self.keeper and self.keeper.poll() is None:
            self.keeper.kill()
            self.keeper.wait()
        if self.sway and self.sway.poll() is None:
            self.sway.terminate()
            try:
                self.sway.wait(5)
            except subprocess.TimeoutExpired:
                self.sway.kill()
                self.sway.wait()
        self.sway = None

    def kill_server(self):
        self.sway.kill()
        self.sway.wait()

    def display_env(self):
        return {"WAYLAND_DISPLAY": self.wayland_display, "QT_QPA_PLATFORM": "wayland"}

    def before_launch(self):
        # A key reaches the game only if a virtual keyboard already exists
        # when its window appears; this one stays until the session ends.
        if self.keeper is None or self.keeper.poll() is not None:
            self.keeper = subprocess.Popen(["wtype", "-s", "86400000"], env=self.env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.3)
            if self.keeper.poll() is not None:
                raise DriveError("wtype could not make a virtual keyboard")

    def tree(self):
        return json.loads(run(["swaymsg", "-r", "-t", "get_tree"], self.env))

    def windows(self):
        if not self.game:
            return []
        found = []

        def walk(node):
            if node.get("pid") == self.game.pid and node.get("visible"):
                r = node["rect"]
                found.append(Window("con_id=%d" % node["id"], r["width"], r["height"],
                                    r["x"], r["y"]))
                found[-1].app_id = node.get("app_id")
                found[-1].title = node.get("name")
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(self.tree())
        return found

    def focus(self, win):
        run(["swaymsg", "[%s]" % win.handle, "focus"], self.env)

    # wtype waits for the compositor after every key, so one virtual
    # keyboard sends about 400 key events a second. Several at once would
    # make sway hand the game a new keymap at nearly every key, and the
    # storm would measure Qt compiling keymaps rather than the game.
    max_storm_senders = 1

    def keys(self, ops, background=False):
        flags = {"down": "-P", "up": "-p", "tap": "-k", "wait": "-s"}
        cmd = ["wtype"]
        for op, arg in ops:
            cmd += [flags[op], str(round(arg * 1000)) if op == "wait" else arg]
        if background:
            return subprocess.Popen(cmd, env=self.env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        run(cmd, self.env, timeout=60)

    def storm_chunk(self, chunk):
        cmd = ["wtype", "-d", "1"]
        for k in chunk:
            cmd += ["-k", k]
        return subprocess.run(cmd, env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode

    def grab_region(self, x, y, width, height):
        """A screenshot of a region in the output's logical coordinates, in
        device pixels (the output's scale)."""
        out = run(["grim", "-t", "ppm", "-g", "%d,%d %dx%d" % (x, y, width, height), "-"],
                  self.env)
        return Image.from_ppm(out)

    def grab(self, win, x=0, y=0, width=None, height=None):
        if width is None:
            return self.grab_region(win.x, win.y, win.width, win.height)
        return self.grab_region(win.x + x, win.y + y, width, height)

    def strip_grabber(self, x, y, width, height):
        if self.scale != 1:
            raise DriveError("the drift is read at output scale 1 only")
        win = self.win
        return lambda: self.grab_region(win.x + x, win.y + y, width, height)

    def close(self, win):
        # What the close button does: xdg_toplevel.close to the window.
        run(["swaymsg", "[%s]" % win.handle, "kill"], self.env)


def session_for(platform, **kwargs):
    return {"x11": X11Session, "wayland": SwaySession}[platform](**kwargs)


# --- the soak -------------------------------------------------------------------

class Checks:
    """Failures collected along a run. A check that waits on a change to
    the game itself says which, so that its failure reads as that."""

    def __init__(self):
        self.failures = []

    def check(self, ok, message, needs=None):
        if not ok:
            tag = "FAIL [needs the game to %s]: " % needs if needs else "FAIL: "
            print(tag + message, flush=True)
            self.failures.append((message, needs))
        return ok

    def fail(self, message, needs=None):
        return self.check(False, message, needs)

    def verdict(self, name):
        if self.failures:
            pending = [n for _, n in self.failures if n]
            print("%s: FAILED (%d failure(s)%s)" % (
                name, len(self.failures),
                "; waiting on the game: " + "; ".join(sorted(set(pending))) if pending else ""))
            return 1
        print("%s: all checks passed" % name)
        return 0


# Closing a Wayland window while the end-of-game box blocks it: X11's close
# request is handled by the game itself, Wayland's not yet.
NEEDS_WAYLAND_CLOSE_UNDER_BOX = "quit when its window is closed on Wayland with the box open"


class Soak:
    def __init__(self, session, binary, checks):
        self.s, self.binary, self.c = session, binary, checks
        self.calm_fps, self.storm_fps, self.rss = [], [], []

    def start_drift(self):
        """A short push of thrust, so that the ship drifts straight up."""
        d = {}
        for _ in range(3):
            self.s.hold("space", 0.03)
            time.sleep(0.2)
            # Screenshots on Wayland come about every 50 ms, not every 2.
            d = self.s.measure_drift(0.5 if self.s.platform == "x11" else 1.5)
            if d["ok"] and d["velocity"] > 0:
                return True, d
            log("no steady drift yet (%s)" % drift_line(d))
        return False, d

    def wait_for_box(self, case, since):
        def box():
            self.s.game.check_alive(case + ", waiting for the end")
            return self.s.box_window()
        try:
            return wait_until("the end-of-game box", box, since + 40 - time.monotonic(), 0.1)
        except DriveError:
            raise DriveError("no end-of-game box 40 s after F2 in " + case)

    def close_expecting_zero(self, when, needs=None):
        self.s.close(self.s.win)
        rc, took = self.s.game.wait_exit(5)
        log("window closed %s: exit code %s in %.3f s" % (when, describe_exit(rc), took))
        if not self.c.check(rc == 0, "closing the window %s gave exit code %s"
                            % (when, describe_exit(rc)), needs):
            print(self.s.game.stderr())
        self.s.game = None
        return rc

    def play_game(self, g):
        s, c = self.s, self.c
        s.focus(s.win)
        t0 = time.monotonic()
        s.tap("F2")
        time.sleep(0.3)
        if g == 1:
            # The field shows only once a game has drawn into it.
            s.fix_field()

        # Frame rate, quiet and under a storm of keys that do not thrust (turns
        # and keys the game ignores), so the drift stays the same.
        calm = storm = rate = None
        started, d = self.start_drift()
        outlines = 0
        if started:
            d = s.measure_drift(4)
            if d["ok"]:
                v, calm_pxs = d["velocity"], d["px_per_s"]
                s.storm_start(3, ["Left", "Right", "a", "s", "d", "1", "2", "Up", "Down"])
                time.sleep(0.3)
                d = s.measure_drift(4)
                rate = s.storm_stop()
                outlines = d.get("outlines", 0)
                # The storm's turns show on screen, or its keys went elsewhere.
                c.check(outlines > 1, "game %d: the ship never turned under the storm" % g)
                if d["ok"]:
                    calm, storm = calm_pxs / v, d["px_per_s"] / v
                    self.calm_fps.append(calm)
                    self.storm_fps.append(storm)
                else:
                    log("game %d: frames under the storm not measurable (%s)" % (g, drift_line(d)))
            else:
                log("game %d: quiet frames not measurable (%s)" % (g, drift_line(d)))
        else:
            log("game %d: the ship never started drifting (%s)" % (g, drift_line(d)))
        s.game.check_alive("game %d, frame timing" % g)

        # Then as a player: held keys with auto-repeat, keys together, storms
        # that do thrust and turn, and F2 in mid-game, which does nothing.
        s.hold("Left", 1.0)
        s.hold("space", 0.4)
        s.hold("Right", 1.0)
        s.keys([("down", "space"), ("down", "Left"), ("wait", 0.8), ("up", "Left"), ("up", "space")])
        s.storm_start(4, ["space", "Left", "Right", "F2", "Escape", "x"])
        time.sleep(2)
        rate2 = s.storm_stop()
        s.keys([("down", "Right"), ("wait", 0.2), ("down", "Left"), ("wait", 0.7), ("up", "Right"),
                ("wait", 0.3), ("up", "Left")])
        s.hold("space", 0.2)
        s.game.check_alive("game %d, play" % g)

        # The end-of-game box comes 30 seconds after F2, storms or not.
        box = self.wait_for_box("game %d" % g, t0)
        ended = time.monotonic() - t0
        c.check(29.5 <= ended <= 33, "game %d: the end-of-game box came %.3f s after F2, not 30 s"
                % (g, ended))
        time.sleep(0.3)
        s.focus(box)
        s.tap("Return")
        try:
            wait_until("the box to close", lambda: s.box_window() is None, 5, 0.1)
        except DriveError:
            raise DriveError("Return did not close the box in game %d" % g)
        s.game.check_alive("game %d, closing the box" % g)
        time.sleep(0.5)
        self.rss.append(s.game.rss_kb())
        log("game %d: box after %.3f s, closed by Return; VmRSS %d kB; frames/s quiet %s, under a "
            "storm of %s key events/s %s (%d outlines of the turning ship); playing storm %d events/s"
            % (g, ended, self.rss[-1], _fmt(calm), rate if rate is not None else "?", _fmt(storm),
               outlines, rate2))

    def run(self, games, faults, memory_check):
        s, c = self.s, self.c
        print("Soak (%s): %d games with %s" % (s.platform, games, self.binary), flush=True)
        s.launch(self.binary)
        log("program up (pid %d), window %r, VmRSS %d kB" % (s.game.pid, s.win, s.game.rss_kb()))
        for g in range(1, games + 1):
            self.play_game(g)
        codes = ["after the games %s" % describe_exit(self.close_expecting_zero(
            "after %d games" % games))]

        if faults:
            # The window closed in mid-game.
            s.launch(self.binary)
            s.tap("F2")
            s.hold("space", 0.3)
            s.hold("Left", 0.8)
            s.game.check_alive("the mid-game close case")
            codes.append("closed in mid-game %s" % describe_exit(self.close_expecting_zero(
                "in mid-game")))

            # The window closed while the end-of-game box is open.
            s.launch(self.binary)
            s.tap("F2")
            self.wait_for_box("the close-under-the-box case", time.monotonic())
            time.sleep(0.3)
            codes.append("closed under the box %s" % describe_exit(self.close_expecting_zero(
                "with the end-of-game box open",
                NEEDS_WAYLAND_CLOSE_UNDER_BOX if s.platform == "wayland" else None)))

            # The display server killed in mid-game, a steering key held.
            rc = self.server_lost(s, c, self.binary)
            codes.append("display server killed %s" % describe_exit(rc))

        print()
        print("Games played: %d of %d" % (len(self.rss), games))
        print("VmRSS after each game (kB): " + " ".join(map(str, self.rss)))
        growth = self.rss[-1] - self.rss[0]
        print("Memory after game %d minus after game 1: %d kB" % (len(self.rss), growth))
        if memory_check:
            c.check(abs(growth) <= 1024, "memory moved by %d kB over the games (limit 1024 kB)" % growth)
        else:
            print("(memory not judged in this build)")
        if self.calm_fps:
            calm = sum(self.calm_fps) / len(self.calm_fps)
            storm = sum(self.storm_fps) / len(self.storm_fps)
            ratio = 100 * storm / calm
            print("Frames/s over %d games: quiet %.2f, under a key storm %.2f (%.1f %%)"
                  % (len(self.calm_fps), calm, storm, ratio))
            c.check(round(ratio, 1) >= 97, "frame rate under a storm only %.1f %% of the quiet one" % ratio)
        else:
            c.fail("the frame rate could not be measured in any game")
        print("Exit codes: " + "; ".join(codes))

    @staticmethod
    def server_lost(s, c, binary):
        """Starts a game, holds Right, kills the display server: the program
        must end within 2 s with exit code 1 and the one line that says the
        display went away, whatever the Qt version."""
        s.launch(binary)
        s.tap("F2")
        s.hold("space", 0.3)
        held = s.keys([("down", "Right"), ("wait", 10), ("up", "Right")], background=True)
        time.sleep(0.5)
        s.game.check_alive("the lost-display case")
        before = len(s.game.stderr())
        killed_at = time.monotonic()
        s.kill_server()
        rc, took = s.game.wait_exit(2, killed_at)
        held.kill()
        held.wait()
        message = [l for l in s.game.stderr()[before:].splitlines() if l.strip()]
        log("fault: display server killed in mid-game: exit code %s in %.3f s; stderr: %s"
            % (describe_exit(rc), took, " | ".join(message[:3]) or "<nothing>"))
        if rc == "hang":
            c.fail("the program was still running 2 s after the display server died")
        else:
            c.check(rc == 1, "the program should exit with code 1 when the display dies "
                    "(exit code %s)" % describe_exit(rc))
        c.check(len(message) == 1 and LOST_DISPLAY_LINE.match(message[0]) is not None,
                "when the display died, stderr should be the one line saying so, not %r" % message)
        s.game.kill()
        s.game = None
        return rc


# What the program says when its display server goes away.
LOST_DISPLAY_LINE = re.compile(r'spindart: the (X11 display|Wayland compositor) "[^"]*" went away '
                               r'\(.*\); the game has ended$')


def _fmt(v):
    return "?" if v is None else "%.2f" % v


def with_display(platform, size, scale, command):
    """Runs `command` on a private server of `platform`; its exit code."""
    global LOG_STREAM
    LOG_STREAM = sys.stderr
    if platform == "wayland":
        session = SwaySession(size=size, scale=scale)
    elif scale != 1:
        raise DriveError("--scale is for Wayland; on X11 Qt reads QT_SCALE_FACTOR")
    else:
        session = X11Session(size=size)
    with session:
        env = session.game_env()
        if platform == "wayland":
            env["SWAYSOCK"] = session.env["SWAYSOCK"]
        log("running %s" % " ".join(command))
        child = subprocess.Popen(command, env=env)
        try:
            rc = child.wait()
        finally:
            # Stopped early (a signal to the driver): the command goes too,
            # before its server does.
            if child.poll() is None:
                child.terminate()
                try:
                    child.wait(5)
                except subprocess.TimeoutExpired:
                    child.kill()
                    child.wait()
    log("%s ended with exit code %s" % (command[0], describe_exit(rc)))
    return 128 - rc if rc < 0 else rc


TOOLS = {"x11": ["Xvfb", "xdotool", "xset"],
         "wayland": ["sway", "swaymsg", "wtype", "grim", "setpriv"]}


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    soak = sub.add_parser("soak", help="whole games, frame rate, memory and the fault cases")
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    soak.add_argument("--platform", choices=["x11", "wayland"], default="x11")
    soak.add_argument("--games", type=int, default=10)
    soak.add_argument("--binary", default=os.path.join(root, "build", "app", "spindart"))
    soak.add_argument("--no-faults", dest="faults", action="store_false")
    soak.add_argument("--no-memory-check", dest="memory_check", action="store_false")
    wd = sub.add_parser("with-display", help="run a command on a private X server or sway")
    wd.add_argument("--platform", choices=["x11", "wayland"], default="x11")
    wd.add_argument("--size", default="1024x768", help="the screen or output, WxH")
    wd.add_argument("--scale", type=float, default=1, help="the sway output's scale")
    wd.add_argument("run", nargs=argparse.REMAINDER, metavar="-- COMMAND [ARG...]")
    args = parser.parse_args(argv)
    # Stopped from outside, either command leaves as a shell reports it
    # (128 + the signal), after its servers and the game are stopped.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    signal.signal(signal.SIGINT, lambda *_: sys.exit(128 + signal.SIGINT))
    missing = [t for t in TOOLS[args.platform] if not shutil.which(t)]
    if args.command == "with-display":
        command = args.run[1:] if args.run[:1] == ["--"] else args.run
        if not command:
            parser.error("with-display wants a command after --")
        if not re.fullmatch(r"\d+x\d+", args.size):
            parser.error("--size wants WxH, not %r" % args.size)
        if missing:
            print("with-display: missing %s (scripts/install-deps.sh)" % ", ".join(missing),
                  file=sys.stderr)
            return 125
        try:
            return with_display(args.platform, args.size, args.scale, command)
        except (DriveError, OSError) as e:
            print("with-display: %s" % e, file=sys.stderr, flush=True)
            return 125

    if args.games < 1:
        parser.error("--games wants a positive number")
    if not os.access(args.binary, os.X_OK):
        parser.error("no program at %s (make build first)" % args.binary)
    if missing:
        parser.error("missing %s (scripts/install-deps.sh)" % ", ".join(missing))

    checks = Checks()
    session = session_for(args.platform)
    try:
        with session:
            Soak(session, args.binary, checks).run(args.games, args.faults, args.memory_check)
    except DriveError as e:
        print("soak: %s" % e, flush=True)
        return 1
    return checks.verdict("soak (%s)" % args.platform)

if __name__ == "__main__":
    sys.exit(main())
