"""The ship's motion as the screen shows it: a picture at every animation
frame of the browser, each where the frame's time puts the ship, not a
picture a step held for one refresh or two."""

import math

from page_case import FIELD, FRAME_MS, PageCase
from spindart_drive.canvas import drift_reader

# The drifts the motion is read at, by name: the least whole speed a step
# that thrust reaches at or above each (thrust adds 4 pixels a step, so a
# key let go a step late makes it 4 more).
DRIFTS = (("about 12 a step", 12), ("about 20 a step", 20))
# Animation frames read at each drift: about a second and a half.
FRAMES_READ = 90


def short_way(d, period):
    """A move across the field's edge, the short way round."""
    return (d + period // 2) % period - period // 2


def percentile(values, p):
    """The nearest-rank percentile."""
    ordered = sorted(values)
    return ordered[max(0, math.ceil(p / 100 * len(ordered)) - 1)]


class smooth(PageCase):
    """A ship thrust straight up for a few steps and then left to drift,
    read at every animation frame: a new picture at 90 % of them or more,
    each moved by what the time since the last asks for to within the
    judder allowed, and at the 95th percentile no move over three quarters
    of a step's."""

    # The field drawn one to one: the motion is what is read here, not how
    # an engine drawing in software copes with a canvas of many more pixels.
    viewport = (620, 450)

    def drift(self, speed):
        """Starts a game, thrusts straight up until the ship moves `speed`
        pixels a step or more, lets go, and returns the pixels a step it
        then drifts at and its nose at each of FRAMES_READ frames."""
        p = self.engine
        p.press("F2")
        p.wait_for("window.puts > 0", timeout=2)
        state = "JSON.parse(UTF8ToString(_probe_state()))"
        p.key("down", " ")
        p.wait_for("%s.velY >= %d" % (state, speed), timeout=2, interval=0.002)
        p.key("up", " ")
        p.wait_for("%s.thrustOff" % state, timeout=2)
        s = self.state()
        # Straight up: no sideways move, and the speed a step now kept.
        self.assertEqual(int(s["velX"]), 0)
        step = int(s["velY"])
        self.assertGreaterEqual(step, speed)
        frames = p.js(drift_reader(s["shipX"], FRAMES_READ, FIELD))
        self.assertEqual(int(self.state()["velY"]), step, "the drift's speed changed")
        return step, frames

    def test_a_picture_at_every_frame(self):
        for name, speed in DRIFTS:
            self.open()
            step, frames = self.drift(speed)
            self.assertNotIn(None, [nose for _, nose in frames], "%s: no ship seen" % name)
            # Up the field: the nose's row falls.
            moves = [(t1 - t0, -short_way(y1 - y0, FIELD[1]))
                     for (t0, y0), (t1, y1) in zip(frames, frames[1:])]
            # The drift's speed is the steps' as the browser's timer runs
            # them, which may be a little slower than one each 30 ms.
            speed = sum(m for _, m in moves) / sum(dt for dt, _ in moves)
            self.assertAlmostEqual(speed * FRAME_MS, step, delta=step * 0.15,
                                   msg="%s: not drifting at %d a step" % (name, step))
            errors = [m - speed * dt for dt, m in moves]
            moves = [m for _, m in moves]
            new = sum(1 for m in moves if m) / len(moves)
            judder = math.sqrt(sum(e * e for e in errors) / len(errors))
            largest = percentile([m for m in moves if m], 95)
            figures = "%s (%d a step, %.1f in 30 ms): %.0f %% new pictures, judder %.2f px," \
                      " 95th percentile of a move %d px" % (name, step, speed * FRAME_MS, new * 100,
                                                            judder, largest)
            print(figures)
            self.assertGreaterEqual(new, 0.9, figures)
            self.assertLessEqual(judder, max(1.5, step / 10), figures)
            self.assertLessEqual(largest, 0.75 * step, figures)

    def test_no_frame_asked_for_a_ship_at_rest(self):
        """A game whose ship has not moved yet: once its first step is
        drawn, the page asks the browser for no animation frames, since no
        picture between two steps would differ from the step's own."""
        self.open()
        p = self.engine
        p.press("F2")
        p.wait_for("window.puts > 0", timeout=2)
        # A span of the page's own clock, about twenty steps, counted as
        # it goes: a frame already asked for as the first step came may
        # still be met in it.
        seen = p.js("""new Promise((done) => {
            const asks = window.frameAsks, start = performance.now();
            setTimeout(() => done({asks: window.frameAsks - asks,
                                   ms: performance.now() - start}), 600);
        })""")
        s = self.state()
        self.assertEqual((int(s["velX"]), int(s["velY"])), (0, 0), "the ship moved")
        self.assertLessEqual(seen["asks"], 1,
                             "%d animation frames asked for in %.0f ms" % (seen["asks"], seen["ms"]))
