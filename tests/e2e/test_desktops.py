"""The real program on the desktops' own compositors, headless: GNOME's
mutter, KDE's KWin and weston (scripts/spindart_drive/desktops.py). Each
check runs wherever the compositor can give what it needs; elsewhere it is
skipped, with the reason, so the report shows what was and was not proven.
None takes wtype's virtual keyboard; mutter takes keys through its
remote-desktop interface, so a game is played there, and read from the
game's protocol trace since mutter gives no pictures."""

import os
import re
import subprocess
import time

import pytest

from spindart_drive.checks import check_display_lost
from spindart_drive.common import FIELD_H, DriveError, describe_exit, log, wait_until
from spindart_drive.desktops import DESKTOPS
from spindart_drive.pictures import colours, find_picture
from spindart_drive.x11 import X11Session

# One CTest test per compositor (desktop.kwin, desktop.mutter, desktop.weston),
# each starting its compositor once a check, and mutter's playing a whole game.
CTEST_LABEL = "desktop"
CTEST_GROUP_BY = "name"
CTEST_TIMEOUT = 180

# A desktop that takes keys plays a whole game in real time: it waits on the
# game's clock, not on the processor, and so runs beside the other whole
# games (label whole-game).
NAMES = [pytest.param(name, marks=pytest.mark.ctest_label("whole-game"))
         if "keys" in DESKTOPS[name].abilities else name for name in sorted(DESKTOPS)]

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
        # A second more, the program up and quiet; an end meanwhile fails at once.
        try:
            rc = s.game.proc.wait(1)
        except subprocess.TimeoutExpired:
            rc = None
        assert rc is None, "the game ended (exit code %s) within a second of its window " \
            "showing:\n%s" % (describe_exit(rc), s.game.stderr())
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

        def painted():
            img = s.grab(win)
            bar = img.height - FIELD_H
            if bar <= 0:
                return None
            field = img.crop(0, bar, img.width, FIELD_H)
            menu = img.crop(0, 0, img.width, bar)
            return img if colours(field) == 1 and colours(menu) > 2 else None
        return wait_until("the game's first picture: the menu bar's captions over the blank "
                          "field", painted, 5)


@pytest.mark.parametrize("name", NAMES)
def test_first_picture(binary, shots, first_picture_on_x11, name):
    """The compositor's screen holds the window's first picture, pixel for
    pixel as X11 shows it: the menu bar with its captions over the blank
    field."""
    with session(name, needs="grab") as s:
        need(s, "grab")
        win = s.launch(binary)
        screens = []

        def found():
            screens.append(s.grab(win))
            return find_picture(screens[-1], first_picture_on_x11)
        try:
            at = wait_until("the first picture on the screen", found, 5, 0.1)
        except DriveError:
            at = None
        shots.add("screen", screens[-1])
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


def taken(s, key, pressed):
    """Where and when the game took the key, once its trace shows it."""
    try:
        return key_event(s.game.stderr(), key, pressed)
    except DriveError:
        return None


TRACE_TIME = re.compile(r"^\[\s*([\d.]+)\]", re.M)


def line_at(trace, ms):
    """Where the first line of the trace at or past the game's time `ms`
    starts, or -1."""
    for m in TRACE_TIME.finditer(trace):
        if float(m.group(1)) >= ms:
            return m.start()
    return -1


def traced_past(s, ms):
    """The game's trace, once it holds a line at or past its time `ms`."""
    trace = s.game.stderr()
    return trace if line_at(trace, ms) >= 0 else None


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
        wait_until("the game to take F2", lambda: taken(s, "F2", True), 5)
        s.hold("Left", 1)
        _, up_at = wait_until("the game to take Left's release", lambda: taken(s, "Left", False), 5)
        # The second after the release by the game's own clock: its trace
        # goes on at least with the clock's caption, once a second.
        trace = wait_until("the game's trace a second past Left's release",
                           lambda: traced_past(s, up_at + 1000), 5)
        left_down, _ = key_event(trace, "Left", True)
        left_up, _ = key_event(trace, "Left", False)
        turning = trace.count(".commit()", left_down, left_up)
        still = trace.count(".commit()", left_up, line_at(trace, up_at + 1000))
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
