"""The soak: whole games played as a player plays them, with storms of keys,
the frame rate and memory watched, then the fault cases: the window closed
in mid-game and under the end-of-game box, the display server killed."""

import time

from .checks import check_display_lost
from .common import describe_exit, log
from .pictures import drift_line
from .sessions import wait_for_game


class Soak:
    """Whole games in one run of the program on `session`, judged into
    `checks`."""

    def __init__(self, session, binary, checks):
        self.session, self.binary, self.checks = session, binary, checks
        # Per game, quiet and under a storm: the ship's speed, the pictures
        # a second, the steps a second (None where the pictures come between
        # steps and the steps cannot be told apart).
        self.calm, self.storm, self.rss = [], [], []

    def start_drift(self):
        """A short push of thrust, so that the ship drifts straight up."""
        d = {}
        for _ in range(3):
            self.session.hold("space", 0.03)
            time.sleep(0.2)  # the drift's lead-in: the push's last step past before the reads
            # Screenshots on Wayland come about every 50 ms, not every 2.
            d = self.session.measure_drift(0.5 if self.session.platform == "x11" else 1.5)
            if d["ok"] and d["pictures_per_s"] > 0:
                return True, d
            log("no steady drift yet (%s)" % drift_line(d))
        return False, d

    def play_game(self, g):
        session, checks = self.session, self.checks
        session.focus(session.win)
        # The field shows only once a game has drawn into it; after the
        # first game it shows the last one's end until F2's game draws.
        last = session.grab_field() if g > 1 else None
        t0 = time.monotonic()
        session.tap("F2")
        wait_for_game(session.grab_field, unlike=last)
        if g == 1:
            session.fix_field()

        # The drift, quiet and under a storm of keys that do not thrust (turns
        # and keys the game ignores), so the ship's move a step stays the
        # same and its speed follows the steps a second.
        calm = storm = rate = None
        started, d = self.start_drift()
        outlines = 0
        if started:
            d = session.measure_drift(4)
            if d["ok"]:
                calm_d = d
                session.storm_start(3, ["Left", "Right", "a", "s", "d", "1", "2", "Up", "Down"])
                time.sleep(0.3)  # the storm's lead-in: at its full pace when the window opens
                d = session.measure_drift(4)
                rate = session.storm_stop()
                outlines = d.get("outlines", 0)
                # The storm's turns show on screen, or its keys went elsewhere.
                checks.check(outlines > 1, "game %d: the ship never turned under the storm" % g)
                if d["ok"]:
                    calm, storm = _rates(calm_d), _rates(d)
                    self.calm.append(calm)
                    self.storm.append(storm)
                else:
                    log("game %d: frames under the storm not measurable (%s)" % (g, drift_line(d)))
            else:
                log("game %d: quiet frames not measurable (%s)" % (g, drift_line(d)))
        else:
            log("game %d: the ship never started drifting (%s)" % (g, drift_line(d)))
        session.game.check_alive("game %d, frame timing" % g)

        # Then as a player: held keys with auto-repeat, keys together, storms
        # that do thrust and turn, and F2 in mid-game, which does nothing.
        session.hold("Left", 1.0)
        session.hold("space", 0.4)
        session.hold("Right", 1.0)
        session.keys([("down", "space"), ("down", "Left"), ("wait", 0.8), ("up", "Left"),
                      ("up", "space")])
        session.storm_start(4, ["space", "Left", "Right", "F2", "Escape", "x"])
        time.sleep(2)  # the storm's length, as a player's flurry lasts
        rate2 = session.storm_stop()
        session.keys([("down", "Right"), ("wait", 0.2), ("down", "Left"), ("wait", 0.7),
                      ("up", "Right"), ("wait", 0.3), ("up", "Left")])
        session.hold("space", 0.2)
        session.game.check_alive("game %d, play" % g)

        # The end-of-game box comes 30 seconds after F2, storms or not.
        ended = session.finish_game(checks, "game %d" % g, t0)
        time.sleep(0.5)  # memory read at the same span after every game, to compare alike
        self.rss.append(session.game.rss_kb())
        log("game %d: box after %.3f s, closed by Return; VmRSS %d kB; quiet %s; under a storm of "
            "%s key events/s %s (%d outlines of the turning ship); playing storm %d events/s"
            % (g, ended, self.rss[-1], _fmt(calm), rate if rate is not None else "?", _fmt(storm),
               outlines, rate2))

    def run(self, games, faults, memory_check):
        session, checks = self.session, self.checks
        print("Soak (%s): %d games with %s" % (session.platform, games, self.binary), flush=True)
        session.launch(self.binary)
        log("program up (pid %d), window %r, VmRSS %d kB"
            % (session.game.pid, session.win, session.game.rss_kb()))
        for g in range(1, games + 1):
            self.play_game(g)
        rc = session.close_expecting_zero(checks, "after %d games" % games)
        codes = ["after the games %s" % describe_exit(rc)]

        if faults:
            # The window closed in mid-game.
            session.launch(self.binary)
            session.tap("F2")
            session.hold("space", 0.3)
            session.hold("Left", 0.8)
            session.game.check_alive("the mid-game close case")
            rc = session.close_expecting_zero(checks, "in mid-game")
            codes.append("closed in mid-game %s" % describe_exit(rc))

            # The window closed while the end-of-game box is open.
            session.launch(self.binary)
            session.tap("F2")
            session.wait_for_box("the close-under-the-box case", time.monotonic())
            time.sleep(0.3)  # a player's span with the box up before closing the window
            rc = session.close_expecting_zero(checks, "with the end-of-game box open")
            codes.append("closed under the box %s" % describe_exit(rc))

            # The display server killed in mid-game, a steering key held.
            rc = check_display_lost(session, checks, self.binary)
            codes.append("display server killed %s" % describe_exit(rc))

        print()
        print("Games played: %d of %d" % (len(self.rss), games))
        print("VmRSS after each game (kB): " + " ".join(map(str, self.rss)))
        growth = self.rss[-1] - self.rss[0]
        print("Memory after game %d minus after game 1: %d kB" % (len(self.rss), growth))
        if memory_check:
            checks.check(abs(growth) <= 1024,
                         "memory moved by %d kB over the games (limit 1024 kB)" % growth)
        else:
            print("(memory not judged in this build)")
        if self.calm:
            played = len(self.calm)

            def mean(runs, i):
                values = [r[i] for r in runs]
                return None if None in values else sum(values) / played

            calm, storm = [mean(self.calm, i) for i in range(3)], [mean(self.storm, i) for i in range(3)]
            # The steps a second under the storm against the quiet ones: as
            # the ship's move a step is the same in both, its speed's ratio.
            ratio = 100 * storm[0] / calm[0]
            print("Over %d games, quiet and under a key storm: the ship's speed %.1f and %.1f px/s "
                  "(%.1f %%), pictures/s %.2f and %.2f, steps/s %s and %s"
                  % (played, calm[0], storm[0], ratio, calm[1], storm[1], _fmt(calm[2]),
                     _fmt(storm[2])))
            checks.check(round(ratio, 1) >= 97,
                         "steps a second under a storm only %.1f %% of the quiet ones" % ratio)
        else:
            checks.fail("the steps a second could not be measured in any game")
        print("Exit codes: " + "; ".join(codes))


def _rates(d):
    """A drift's (pixels a second, pictures a second, steps a second or
    None)."""
    return d["px_per_s"], d["pictures_per_s"], d["fps"] if d["whole_steps"] else None


def _fmt(v):
    """A figure, a drift's rates (pictures and steps a second), or "?"."""
    if isinstance(v, tuple):
        return "pictures/s %s, steps/s %s" % (_fmt(v[1]), _fmt(v[2]))
    return "?" if v is None else "%.2f" % v
