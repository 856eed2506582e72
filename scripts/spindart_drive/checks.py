"""What the soak and the end-to-end tests both hold the program to: failures
collected along a run, and how the program must end when its display server
dies under it."""

import re
import time

from .common import describe_exit, log
from .trace import TRACE_LINE

# What the program says when its display server goes away.
LOST_DISPLAY_LINE = re.compile(r'spindart: the (X11 display|Wayland compositor) "[^"]*" went away '
                               r'\(.*\); the game has ended$')


class Checks:
    """Failures collected along a run, so that one failed check does not hide
    the ones after it."""

    def __init__(self):
        self.failures = []

    def check(self, ok, message):
        if not ok:
            print("FAIL: " + message, flush=True)
            self.failures.append(message)
        return ok

    def fail(self, message):
        return self.check(False, message)

    def verdict(self, name):
        """The exit code of a run: 1 after any failure."""
        if self.failures:
            print("%s: FAILED (%d failure(s))" % (name, len(self.failures)))
            return 1
        print("%s: all checks passed" % name)
        return 0

    def assert_all(self):
        """For a test: fails it with every failure seen."""
        assert not self.failures, "\n".join(self.failures)


def check_display_lost(session, checks, binary, launched=False):
    """Starts a game, holds Right, kills the display server: the program
    must end within 2 s with exit code 1 and the one line that says the
    display went away, whatever the Qt version. `launched`: the program is
    up already, on a server that takes no keys. The exit code."""
    held = None
    if not launched:
        session.launch(binary)
        session.tap("F2")
        session.hold("space", 0.3)
        held = session.keys([("down", "Right"), ("wait", 10), ("up", "Right")], background=True)
        time.sleep(0.5)  # a span of play with Right held, the game mid-turn when the server dies
    game = session.game
    game.check_alive("the lost-display case")
    before = len(game.stderr())
    killed_at = time.monotonic()
    session.kill_server()
    rc, took = game.wait_exit(2, killed_at)
    if held:
        held.kill()
        held.wait()
    # Lines of Wayland's protocol trace, where it is on, are not the program's.
    message = [line for line in game.stderr()[before:].splitlines()
               if line.strip() and not TRACE_LINE.match(line)]
    log("fault: display server killed in mid-game: exit code %s in %.3f s; stderr: %s"
        % (describe_exit(rc), took, " | ".join(message[:3]) or "<nothing>"))
    if rc == "hang":
        checks.fail("the program was still running 2 s after the display server died")
    else:
        checks.check(rc == 1, "the program should exit with code 1 when the display dies "
                     "(exit code %s)" % describe_exit(rc))
    checks.check(len(message) == 1 and LOST_DISPLAY_LINE.match(message[0]) is not None,
                 "when the display died, stderr should be the one line saying so, not %r"
                 % message)
    game.kill()
    session.game = None
    return rc
