"""The real program on a private Xvfb, driven as a player drives it: a game
started, its picture, the window class of the menu entry, keys let go when
another window takes the keyboard, every screen scale, closing the window,
and the X server killed under it."""

import os
import subprocess
import time

import pytest
from game_checks import check_picture, count_outlines, scale_check, shape, ship_points

from spindart_drive.common import FIELD_H, FIELD_W, log, wait_until
from spindart_drive.pictures import locate_field
from spindart_drive.sessions import wait_for_game
from spindart_drive.checks import check_display_lost
from spindart_drive.x11 import X11Session

# A game's checks take well under a minute; the X server is killed within seconds.
CTEST_TIMEOUT = 60

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

FRAME_S = 0.030  # the game's frame


def wait_for_ship_still(s, what, frames=3):
    """Waits until the ship keeps one outline for `frames` frames: held,
    it takes the next heading every frame. The outline."""
    since = []  # (when, outline) of the reads since the outline last changed

    def still():
        outline = shape(ship_points(s.grab_field()))
        now = time.monotonic()
        if since and since[0][1] != outline:
            since.clear()
        since.append((now, outline))
        return outline if now - since[0][0] >= frames * FRAME_S else None
    return wait_until(what, still, 2, 0.01)


def desktop_wm_class(app_id):
    """What a desktop matches the window's WM_CLASS against: the menu
    entry's StartupWMClass, or else its id."""
    with open(os.path.join(ROOT, "data", "spindart.desktop.in"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("StartupWMClass="):
                return line.split("=", 1)[1].strip()
    return app_id


def test_play(binary, app_id, checks, shots):
    """F2: the black field, the red target, the cyan ship; the window's class
    names the menu entry; closing the window ends the program with 0."""
    with X11Session() as s:
        win = s.launch(binary)
        expected, wm_class = desktop_wm_class(app_id), s.wm_class(win)
        log("WM_CLASS %s; the desktop entry wants %r" % (wm_class, expected))
        checks.check(expected in wm_class, "WM_CLASS is %s, the desktop entry wants %r"
                     % (wm_class, expected))
        s.tap("F2")
        img = shots.add("window", wait_for_game(lambda: s.grab(win)))
        x, y, w, h = locate_field(img)
        checks.check((w, h) == (FIELD_W, FIELD_H), "the playfield is %dx%d, not 600x400" % (w, h))
        checks.check(y + h == img.height, "the playfield ends %d pixels above the window's "
                     "bottom" % (img.height - y - h))
        check_picture(checks, img.crop(x, y, w, h), "after F2")
        s.close_expecting_zero(checks, "after F2")
    checks.assert_all()


def test_focus_loss(binary, checks, shots):
    """Left held while another window takes the focus and released there:
    the ship stops turning as the game loses the keyboard, and back in the
    game it must not be turning any more."""
    with X11Session() as s:
        win = s.launch(binary)
        s.tap("F2")
        wait_for_game(lambda: s.grab(win))
        start = shape(ship_points(s.grab_field()))
        s.keys([("down", "Left")])
        wait_until("held Left to turn the ship",
                   lambda: shape(ship_points(s.grab_field())) != start, 2)
        checks.check(count_outlines(s, shots, "held") > 1, "held Left did not turn the ship")

        other = subprocess.Popen(["xmessage", "-geometry", "+0+0", "another window"], env=s.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wid = wait_until("the other window", lambda: s.find_window("Xmessage"), 10)
            s.focus_id(wid)
            wait_for_ship_still(s, "the game to let go of Left as it lost the keyboard")
            # Lands in the other window: xdotool ends only once the server
            # has taken the key (closing its connection syncs), and the
            # focus moves back only after that, and with --sync.
            s.keys([("up", "Left")])
            s.focus(win)
            n = count_outlines(s, shots, "refocused")
            checks.check(n == 1, "back in the game with Left released elsewhere, the ship still "
                         "turns (%d outlines in 10 frames)" % n)
            # The keys still reach the game: a held Right turns it.
            before = shape(ship_points(s.grab_field()))
            s.hold("Right", 0.3)
            checks.check(shape(ship_points(s.grab_field())) != before,
                         "back in the game, held Right did not turn the ship")
        finally:
            other.kill()
            other.wait()
        s.game.check_alive("the focus-loss test")
        s.close_expecting_zero(checks, "after the focus came back")
    checks.assert_all()


# A server of its own for each of the six scales.
@pytest.mark.ctest_timeout(120)
@pytest.mark.parametrize("variable, scale", [
    ("QT_SCREEN_SCALE_FACTORS", 1.25), ("QT_SCREEN_SCALE_FACTORS", 1.5),
    ("QT_SCREEN_SCALE_FACTORS", 1.75), ("QT_SCALE_FACTOR", 1.25), ("QT_SCALE_FACTOR", 1.5),
    ("QT_SCALE_FACTOR", 1.75),
])
def test_scale(binary, checks, shots, variable, scale):
    """The playfield exactly 600N x 400N device pixels of whole N x N blocks
    at the screen's or the program's scale."""
    with X11Session(size="2048x1536") as s:
        win = s.launch(binary, {variable: "%g" % scale})
        s.tap("F2")
        scale_check(checks, shots, wait_for_game(lambda: s.grab(win)), scale,
                    "%s=%g" % (variable, scale))
        s.close_expecting_zero(checks, "at %s=%g" % (variable, scale))
    checks.assert_all()


@pytest.mark.ctest_timeout(30)
def test_display_lost(binary, checks):
    """The X server killed in mid-game: exit code 1 and one line, in 2 s."""
    with X11Session() as s:
        check_display_lost(s, checks, binary)
    checks.assert_all()
