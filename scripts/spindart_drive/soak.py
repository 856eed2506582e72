"""The soak: whole games played as a player plays them, with storms of keys,
the frame rate and memory watched, then the fault cases: the window closed
in mid-game and under the end-of-game box, the display server killed."""

import re
import time

from .common import DriveError, describe_exit, log, wait_until
from .pictures import drift_line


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
        box = s.wait_for_box("game %d" % g, t0)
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
        rc = s.close_expecting_zero(c, "after %d games" % games)
        codes = ["after the games %s" % describe_exit(rc)]

        if faults:
            # The window closed in mid-game.
            s.launch(self.binary)
            s.tap("F2")
            s.hold("space", 0.3)
            s.hold("Left", 0.8)
            s.game.check_alive("the mid-game close case")
            rc = s.close_expecting_zero(c, "in mid-game")
            codes.append("closed in mid-game %s" % describe_exit(rc))

            # The window closed while the end-of-game box is open.
            s.launch(self.binary)
            s.tap("F2")
            s.wait_for_box("the close-under-the-box case", time.monotonic())
            time.sleep(0.3)
            rc = s.close_expecting_zero(c, "with the end-of-game box open")
            codes.append("closed under the box %s" % describe_exit(rc))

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
    def server_lost(s, c, binary, launched=False):
        """Starts a game, holds Right, kills the display server: the program
        must end within 2 s with exit code 1 and the one line that says the
        display went away, whatever the Qt version. `launched`: the program
        is up already, on a server that takes no keys."""
        held = None
        if not launched:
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
        if held:
            held.kill()
            held.wait()
        # Lines of Wayland's protocol trace, where it is on, are not the program's.
        message = [line for line in s.game.stderr()[before:].splitlines()
                   if line.strip() and not TRACE_LINE.match(line)]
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


# A line of Wayland's protocol trace (WAYLAND_DEBUG), as libwayland writes it.
TRACE_LINE = re.compile(r"^\[\s*\d+\.\d+\]")

# What the program says when its display server goes away.
LOST_DISPLAY_LINE = re.compile(r'spindart: the (X11 display|Wayland compositor) "[^"]*" went away '
                               r'\(.*\); the game has ended$')


def _fmt(v):
    return "?" if v is None else "%.2f" % v
