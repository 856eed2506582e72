"""The real program on the desktops' own compositors, headless: GNOME's
mutter, KDE's KWin and weston (scripts/spindart_drive/desktops.py). Each
check runs wherever the compositor can give what it needs; elsewhere it is
skipped, with the reason, so the report shows what was and was not proven.
No keys reach the game on these: none takes wtype's virtual keyboard
(sway's tests play it)."""

import os
import time

import pytest

from spindart_drive.common import APP_ID, log
from spindart_drive.desktops import DESKTOPS
from spindart_drive.pictures import find_picture
from spindart_drive.soak import Soak
from spindart_drive.x11 import X11Session

NAMES = sorted(DESKTOPS)


def session(name, needs=None):
    cls = DESKTOPS[name]
    if needs and needs not in cls.abilities:
        pytest.skip("not on %s: %s" % (name, cls.cannot[needs]))
    return cls()


def need(s, ability):
    """Some abilities show only once the compositor runs."""
    if ability not in s.abilities:
        pytest.skip("not on %s: %s" % (s.name, s.cannot[ability]))


@pytest.mark.parametrize("name", NAMES)
def test_window_appears(binary, name):
    """The compositor configures the game's window and the game puts its
    first picture in it, under the menu entry's app id."""
    with session(name) as s:
        s.launch(binary)
        app_id = s.shown_app_id()
        log("%s: the game's window configured and shown, app id %r" % (name, app_id))
        assert app_id == APP_ID
        time.sleep(1)
        s.game.check_alive("a second after its window showed")
        assert s.own_lines() == [], "the game printed something"


@pytest.mark.parametrize("name", NAMES)
def test_compositor_reports_the_app_id(binary, name):
    with session(name, needs="windows") as s:
        win = s.launch(binary)
        log("%s reports the window %r, app id %r, title %r" % (name, win, win.app_id, win.title))
        assert win.app_id == APP_ID
        assert win.title == "Spindart"


@pytest.fixture(scope="module")
def first_picture_on_x11(request):
    """The game's window before the first game, as Xvfb shows it: the same
    Qt and fonts draw the same pixels anywhere."""
    with X11Session() as s:
        win = s.launch(os.path.abspath(request.config.getoption("--binary")))
        time.sleep(1)
        return s.grab(win)


@pytest.mark.parametrize("name", NAMES)
def test_first_picture(binary, shots, first_picture_on_x11, name):
    """The compositor's screen holds the window's first picture, pixel for
    pixel as X11 shows it: the menu bar with its captions over the blank
    field."""
    with session(name, needs="grab") as s:
        need(s, "grab")
        win = s.launch(binary)
        time.sleep(1)
        screen = shots.add("screen", s.grab(win))
        at = find_picture(screen, first_picture_on_x11)
        log("%s: the %dx%d window picture found at %s" % (
            name, first_picture_on_x11.width, first_picture_on_x11.height, at))
        assert at is not None, "the game's first picture is not on %s's screen" % name


@pytest.mark.parametrize("name", NAMES)
def test_closing_the_window_exits_zero(binary, checks, name):
    with session(name, needs="close") as s:
        s.launch(binary)
        s.close_expecting_zero(checks, "on " + name)
    checks.assert_all()


@pytest.mark.parametrize("name", NAMES)
def test_compositor_killed(binary, checks, name):
    """Exit code 1 and the one line, within 2 s, with no key held: the
    compositor dies under a game between games."""
    with session(name) as s:
        s.launch(binary)
        Soak.server_lost(s, checks, binary, launched=True)
    checks.assert_all()
