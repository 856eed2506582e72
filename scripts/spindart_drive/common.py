"""What every part of the driver, the browser tests and the benchmarks
share: the game's geometry and colours, the log, the error that ends a run,
waiting for things, and ending the programs started."""

import signal
import socket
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


class WaitTimedOut(DriveError, TimeoutError):
    """What was waited for did not come in time. A TimeoutError too, so a
    caller that waits on a browser or a socket catches both alike."""


def wait_until(what, predicate, timeout, interval=0.05, gone=None):
    """Polls `predicate` until it gives something true, which it returns;
    WaitTimedOut after `timeout` seconds, naming `what` and the last value
    seen. `gone`, a process: its end ends the wait at once, with its exit
    code in the message, rather than at the deadline."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if gone is not None and gone.poll() is not None:
            raise WaitTimedOut("%s ended (exit %s) while waiting for %s"
                               % (_name(gone), describe_exit(gone.returncode), what))
        if time.monotonic() > end:
            last = "" if value is None or value is False else " (last: %r)" % (value,)
            raise WaitTimedOut("timed out after %g s waiting for %s%s" % (timeout, what, last))
        time.sleep(interval)


def _name(process):
    args = process.args
    return str(args[0] if isinstance(args, (list, tuple)) else args)


def stop(process, grace=10):
    """Ends a program this run started: asked first (SIGTERM), killed
    after grace seconds."""
    if process.poll() is None:
        process.terminate()
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def free_port():
    """A TCP port on 127.0.0.1 that nothing listens on now, for a program
    that must be told its port (a server that picks its own is better)."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]
