"""What a player sees of a ship drifting at a constant speed: on Xvfb the
window read as often as it can be (every millisecond or two) and the
pictures laid against the screen's refreshes; on a headless sway at 60 and
120 Hz the output read at every one of its refreshes, through screencopy.
The ship is found in each picture.

The rules step every 30 ms, the screen refreshes every 16.7 (or 8.3); a
drawing of a picture a step shows the ship still for a refresh or more and
then a whole step further on. Between steps the ship must be drawn part of
the way: a new picture at nearly every refresh, each refresh moving the
ship by about what its time asks for at the drift's speed, and no picture a
whole step on from the one before."""

import statistics

import pytest

from spindart_drive.common import log
from spindart_drive.drift import STEP_S, THRUST, read_sway, read_x11, screen_hz, thrust
from spindart_drive.pictures import refresh_clock, smoothness
from spindart_drive.sessions import wait_for_game
from spindart_drive.wayland import SwaySession
from spindart_drive.x11 import X11Session

# Two games of a few seconds each; on sway four, each on a sway of its own.
CTEST_TIMEOUT = 60

READ_S = 2.5     # how long the drift is read


def drift(s, binary, speed, shots):
    """The game launched, a game started and the ship drifting at about
    `speed` pixels a step."""
    s.launch(binary)
    s.tap("F2")
    shots.add("field", wait_for_game(s.grab_field))
    thrust(s, speed)


def check_smooth(checks, pictures, refreshes, speed, what):
    """The limits on what a player sees of the drift: a new picture at 90 %
    of the refreshes or more, judder at most 1.5 pixels or a tenth of a
    step's move where that is larger, and at the 95th percentile no move
    from one picture to the next over three quarters of a step's move."""
    if not checks.check(len(pictures) > 10 and len(refreshes) > 10,
                        "%s: the ship was seen in %d pictures at %d refreshes"
                        % (what, len(pictures), len(refreshes))):
        return
    f = smoothness(pictures, refreshes, STEP_S)
    log("%s: %s" % (what, " ".join("%s=%.3g" % kv for kv in f.items())))
    step = round(f["step_px"] / THRUST) * THRUST
    checks.check(abs(step - speed) <= THRUST, "%s: the ship drifts %.1f pixels a step, not "
                 "about %d" % (what, f["step_px"], speed))
    checks.check(f["new_per_refresh"] >= 0.9, "%s: a new picture at %.0f %% of the refreshes"
                 % (what, 100 * f["new_per_refresh"]))
    judder_limit = max(1.5, 0.1 * step)
    checks.check(f["judder_px"] <= judder_limit, "%s: judder %.2f pixels, over %.2f"
                 % (what, f["judder_px"], judder_limit))
    checks.check(f["p95_move_px"] <= 0.75 * step, "%s: 95th percentile of the moves %.1f "
                 "pixels, over three quarters of %d" % (what, f["p95_move_px"], step))


@pytest.mark.parametrize("speed", [12, 20])
def test_drift(binary, checks, shots, speed):
    """On Xvfb, thrust straight up for speed/4 steps, then drift: the limits
    of check_smooth, the refreshes placed by the pictures' own rhythm."""
    with X11Session() as s:
        drift(s, binary, speed, shots)
        hz = screen_hz(s.env)
        pictures, reads = read_x11(s, READ_S)
        s.game.check_alive("after the drift")
        log("speed %d: %d reads in %.1f s, screen %g Hz" % (speed, reads, READ_S, hz))
        checks.check(reads / READ_S >= 5 * hz, "only %d reads a second, too few to see every "
                     "refresh" % (reads / READ_S))
        if checks.check(len(pictures) > 10, "the ship was seen in %d pictures of %d reads"
                        % (len(pictures), reads)):
            check_smooth(checks, pictures, refresh_clock([t for t, _ in pictures], hz), speed,
                         "speed %d" % speed)
        s.close_expecting_zero(checks, "after the drift")
    checks.assert_all()


@pytest.mark.ctest_timeout(120)
@pytest.mark.parametrize("hz", [60, 120])
@pytest.mark.parametrize("speed", [12, 20])
def test_drift_wayland(binary, checks, shots, speed, hz):
    """On a headless sway whose output refreshes `hz` times a second, the
    same drift and limits, read at each of the output's refreshes with the
    time the compositor gives each."""
    with SwaySession(refresh_hz=hz) as s:
        drift(s, binary, speed, shots)
        pictures, refreshes = read_sway(s, READ_S)
        s.game.check_alive("after the drift")
        gaps = [b - a for a, b in zip(refreshes, refreshes[1:])]
        period = statistics.median(gaps)
        due = round((refreshes[-1] - refreshes[0]) / period) + 1
        log("speed %d at %g Hz: %d refreshes read of %d, %.2f ms apart"
            % (speed, hz, len(refreshes), due, 1000 * period))
        # A refresh the reader missed hides a picture of the game's.
        checks.check(len(refreshes) >= 0.95 * due, "only %d refreshes read of %d"
                     % (len(refreshes), due))
        checks.check(abs(1 / period - hz) <= 0.1 * hz, "the output refreshes at %.1f Hz, not %d"
                     % (1 / period, hz))
        check_smooth(checks, pictures, refreshes, speed, "speed %d at %d Hz" % (speed, hz))
        s.close_expecting_zero(checks, "after the drift")
    checks.assert_all()
