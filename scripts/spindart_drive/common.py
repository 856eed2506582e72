"""What every part of the driver shares: the game's geometry and colours,
the log, the error that ends a run, and waiting for things."""

import signal
import subprocess
import sys
import time

FIELD_W, FIELD_H = 600, 400
START_X, START_Y = 300, 380          # where a game puts the ship, pointing up
STRIP_HALF = 24                       # the ship reaches 16 pixels from its centre
GAME_SECONDS = 30

BLACK = b"\x00\x00\x00"
RED = b"\xff\x00\x00"
CYAN = b"\x00\xff\xff"

T_START = time.monotonic()


_log_stream = sys.stdout


def log(*words):
    print("[%6.1f s] %s" % (time.monotonic() - T_START, " ".join(str(w) for w in words)),
          file=_log_stream, flush=True)


def log_to(stream):
    """Where log() writes: with-display moves it to stderr, out of the way of
    the command's own output."""
    global _log_stream
    _log_stream = stream


class DriveError(Exception):
    """The run cannot go on: the program or a tool did not do its part."""


def describe_exit(rc):
    """An exit code as a person reads it: a number, a signal's name, "hang"."""
    if isinstance(rc, int) and rc < 0:
        try:
            return "signal %s" % signal.Signals(-rc).name
        except ValueError:
            return "signal %d" % -rc
    return str(rc)


def run(cmd, env=None, timeout=15, check=True):
    """Runs a tool; its standard output. A failure is a DriveError."""
    p = subprocess.run(cmd, env=env, capture_output=True, timeout=timeout)
    if check and p.returncode != 0:
        raise DriveError("%s: exit code %d: %s" % (" ".join(cmd), p.returncode,
                                                  p.stderr.decode(errors="replace").strip()))
    return p.stdout


def wait_until(what, predicate, timeout, interval=0.05):
    """Polls `predicate` until it gives something true, which it returns."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise DriveError("timed out after %g s waiting for %s" % (timeout, what))
        time.sleep(interval)
