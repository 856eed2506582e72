"""The real program on a private headless sway, driven as a player drives
it: a whole game with its end-of-game box and the next game, whole and
fractional output scales, closing the window, and the compositor killed
under it."""

import time

import pytest
from game_checks import (bbox, check_picture, check_start_place, downscaled_check, scale_check,
                         shape, ship_points)

from spindart_drive.checks import check_display_lost
from spindart_drive.common import log
from spindart_drive.sessions import wait_for_game
from spindart_drive.wayland import SwaySession

# test_play waits out a whole 30 s game; each scale has a sway of its own.
CTEST_TIMEOUT = 90

# Qt learned Wayland's fractional-scale protocol in 6.5.
FRACTIONAL_SCALE_QT = (6, 5)


@pytest.mark.ctest_label("whole-game")
def test_play(binary, app_id, checks, shots):
    """A whole game as a player plays it, the box, and the next game."""
    with SwaySession() as s:
        win = s.launch(binary)
        log("app_id %r, title %r" % (win.app_id, win.title))
        checks.check(win.app_id == app_id, "app_id is %r, not %r" % (win.app_id, app_id))

        t0 = time.monotonic()
        s.tap("F2")
        field = shots.add("started", wait_for_game(s.grab_field))
        check_picture(checks, field, "after F2")
        check_start_place(checks, field, "after F2")
        start = ship_points(field)

        # Held Space moves the ship up without turning it; held Left turns it.
        # A short push, read at once: a longer one would carry the ship
        # across the top edge before the screenshot.
        s.hold("space", 0.1)
        moved = ship_points(shots.add("thrust", s.grab_field()))
        if checks.check(bool(moved), "no ship after thrust"):
            checks.check(shape(moved) == shape(start) and bbox(moved)[1] != bbox(start)[1]
                         and bbox(moved)[0] == bbox(start)[0],
                         "held Space did not move the ship straight up: from %s to %s"
                         % (bbox(start), bbox(moved)))
        s.hold("Left", 0.3)
        turned = ship_points(shots.add("turned", s.grab_field()))
        checks.check(bool(turned) and shape(turned) != shape(moved),
                     "held Left did not turn the ship")

        s.finish_game(checks, "the game", t0, on_box=lambda box: shots.add(
            "box", s.grab_region(box.x, box.y, box.width, box.height)))

        # The next game starts with the ship back at its start place.
        last = s.grab_field()
        s.tap("F2")
        again = shots.add("again", wait_for_game(s.grab_field, unlike=last))
        check_picture(checks, again, "after the second F2")
        check_start_place(checks, again, "after the second F2")
        s.close_expecting_zero(checks, "in the second game")
    checks.assert_all()


@pytest.mark.parametrize("scale", [2, 1.5])
def test_scale(binary, checks, shots, qt_version, scale):
    """A whole-number scale reaches every Qt as such: the playfield exactly
    1200x800 with every game pixel a whole 2x2 block. A fractional one does
    too from Qt 6.5, which speaks the fractional-scale protocol; Qt 6.4 gets
    a whole buffer scale that sway shrinks (downscaled_check)."""
    fractional = scale != int(scale)
    check = downscaled_check if fractional and qt_version < FRACTIONAL_SCALE_QT else scale_check
    log("sway output at scale %g, checked by %s for Qt %s"
        % (scale, check.__name__, ".".join(map(str, qt_version))))
    with SwaySession(size="1920x1200", scale=scale) as s:
        win = s.launch(binary)
        log("window %r in logical pixels" % win)
        s.tap("F2")
        # A span, not a wait: nothing the session reads tells when Qt has
        # taken the scale (the window may keep its size).
        time.sleep(0.5)
        # Where the compositor tells the scale only after the window is
        # mapped (sway 1.10), Qt 6.8 resizes the window once it knows it:
        # the picture is taken of the window as it is now, not as it was
        # first mapped.
        check(checks, shots, s.grab(s.main_window()), scale, "output_%g" % scale)
        s.close_expecting_zero(checks, "at output scale %g" % scale)
    checks.assert_all()


@pytest.mark.ctest_timeout(30)
def test_display_lost(binary, checks):
    """The compositor killed in mid-game: exit code 1 and one line, in 2 s."""
    with SwaySession() as s:
        check_display_lost(s, checks, binary)
    checks.assert_all()
