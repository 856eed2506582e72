"""The real program on the desktops' own compositors, headless: GNOME's
mutter, KDE's KWin and weston (scripts/spindart_drive/desktops.py). Each
check runs wherever the compositor can give what it needs; elsewhere it is
skipped, with the reason, so the report shows what was and was not proven.
None takes wtype's virtual keyboard; mutter takes keys through its
remote-desktop interface, so a game is played there, and read from the
game's protocol trace since mutter gives no pictures."""

import os
import re
import time

import pytest

from spindart_drive.checks import check_display_lost
from spindart_drive.common import DriveError, log
from spindart_drive.desktops import DESKTOPS
from spindart_drive.pictures import find_picture
from spindart_drive.x11 import X11Session

# One CTest test per compositor (desktop.kwin, desktop.mutter, desktop.weston),
# each starting its compositor once a check, and mutter's playing a whole game.
CTEST_LABEL = "desktop"
CTEST_GROUP_BY = "name"
CTEST_TIMEOUT = 180

NAMES = sorted(DESKTOPS)

# In the game's protocol trace (spindart_drive/trace.py) a key comes as its
# Linux input code.
KEY_CODES = {"F2": 60, "Left": 105}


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
def test_window_appears(binary, app_id, name):
    """The compositor configures the game's window and the game puts its
    first picture in it, under the menu entry's app id."""
    with session(name) as s:
        s.launch(binary)
        shown = s.shown_app_id()
        log("%s: the game's window configured and shown, app id %r" % (name, shown))
        assert shown == app_id
        time.sleep(1)
        s.game.check_alive("a second after its window showed")
        assert s.own_lines() == [], "the game printed something"


@pytest.mark.parametrize("name", NAMES)
def test_compositor_reports_the_app_id(binary, app_id, name):
    with session(name, needs="windows") as s:
        win = s.launch(binary)
        log("%s reports the window %r, app id %r, title %r" % (name, win, win.app_id, win.title))
        assert win.app_id == app_id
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
        check_display_lost(s, checks, binary, launched=True)
    checks.assert_all()


def key_event(trace, key, pressed):
    """Where the game took the key in its trace: (offset, time in ms)."""
    m = re.search(r"^\[\s*([\d.]+)\].*wl_keyboard[@#]\d+\.key\(\d+, \d+, %d, %d\)"
                  % (KEY_CODES[key], int(pressed)), trace, re.M)
    if m is None:
        raise DriveError("the game never took %s %s" % (key, "down" if pressed else "up"))
    return m.end(), float(m.group(1))


@pytest.mark.parametrize("name", NAMES)
def test_keys_play_a_game(binary, checks, name):
    """A whole game through the compositor's own input: F2 starts it; held
    Left turns the ship, a new picture every frame, and with the ship still
    only the clock's caption is presented; the end-of-game box comes 30 s
    after F2, and Return closes it."""
    with session(name, needs="keys") as s:
        s.launch(binary)
        s.tap("F2")
        started = time.monotonic()
        time.sleep(0.3)
        s.hold("Left", 1)
        time.sleep(1)
        trace = s.game.stderr()
        key_event(trace, "F2", True)  # the game took F2, or this raises
        left_down, _ = key_event(trace, "Left", True)
        left_up, _ = key_event(trace, "Left", False)
        turning = trace.count(".commit()", left_down, left_up)
        still = trace.count(".commit()", left_up)
        log("%s: %d pictures presented while Left was held for 1 s, %d in the second after"
            % (name, turning, still))
        if not checks.check(turning >= 25, "held Left for 1 s: %d pictures presented, not one "
                            "a frame" % turning):
            # What the game and the compositor said to each other about
            # focus, keys and pictures, for the reason.
            print("\n".join(line for line in trace.splitlines()
                            if re.search(r"keyboard|configure|\.commit\(", line)))
        checks.check(still <= 2, "the ship still for 1 s: %d pictures presented, more than "
                     "the clock's" % still)

        s.finish_game(checks, "the game on " + name, started)
    checks.assert_all()
