"""The real program as a screen reader reads it: over the AT-SPI bus of a
private D-Bus session, on a private Xvfb, through one whole game. The tree
before, during and after the game (what each item is, what it is called,
whether Start is offered, that only Start can be pressed), the events the
game sends as it goes (one name change a second for the time, one a point
for the score, none a frame; Start greyed and offered again, once each),
and the end-of-game box as an alert whose text can be read.

Read with GObject introspection's Atspi (gir1.2-atspi-2.0), the library
screen readers use themselves; the bus and its registry are at-spi2-core's,
started by the private session as a desktop starts them."""

import os
import subprocess
import time
import warnings

import pytest

from spindart_drive.common import GAME_SECONDS, DriveError, log, wait_until
from spindart_drive.x11 import X11Session

CTEST_TIMEOUT = 60  # one whole game and its setup: about 40 s

STATES = ("enabled", "sensitive", "showing", "visible", "focused")
LABELS = ("Your Score:", "Hi Score:", "Time:")


class PrivateBus:
    """A D-Bus session of its own (dbus-run-session), kept up until left.
    The AT-SPI bus and its registry start on it when first asked for, and
    end with it. Knows no display: the AT-SPI bus is found through the
    session, never through another X server's root window."""

    def __init__(self, work):
        self.work = work
        self.proc = None

    def __enter__(self):
        runtime = os.path.join(self.work, "bus-runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS")}
        env["XDG_RUNTIME_DIR"] = runtime
        with open(os.path.join(self.work, "bus.log"), "wb") as log_file:
            self.proc = subprocess.Popen(
                ["dbus-run-session", "--", "sh", "-c", 'echo "$DBUS_SESSION_BUS_ADDRESS"; exec cat'],
                env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log_file)
        self.address = self.proc.stdout.readline().decode().strip()
        if not self.address:
            self.__exit__()
            raise DriveError("dbus-run-session gave no bus address")
        return self

    def __exit__(self, *_):
        self.proc.stdin.close()  # cat ends, and the session with it
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def atspi():
    """Atspi and GLib, imported once the private session is in the
    environment: Atspi finds its bus through the session bus when first
    used."""
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi, GLib
    except (ImportError, ValueError) as e:
        pytest.fail("no Atspi for Python (%s): scripts/install-deps.sh installs "
                    "gir1.2-atspi-2.0 and python3-gi" % e)
    return Atspi, GLib


class Reader:
    """What a screen reader sees of one program: its tree, and the events
    it sends, as they are dispatched."""

    EVENTS = ("object:property-change:accessible-name", "object:state-changed",
              "object:announcement")

    def __init__(self, pid=None):
        self.Atspi, self.GLib = atspi()
        self.pid = pid  # the program's, once it is started
        self.events = []  # (seconds, type, source's name, detail1, text, its window's role)
        self.listener = self.Atspi.EventListener.new(self._heard)
        for kind in self.EVENTS:
            self.listener.register(kind)

    def _heard(self, event):
        try:
            if event.source.get_process_id() != self.pid:
                return
            name = event.source.get_name()
            window = self.window_role(event.source)
        except Exception:  # gone meanwhile
            return
        text = event.any_data if isinstance(event.any_data, str) else None
        self.events.append((time.monotonic(), event.type, name, event.detail1, text, window))

    @staticmethod
    def window_role(acc):
        """The role of the window an object is in: "frame" for the game's,
        "alert" for the box."""
        for _ in range(8):
            parent = acc.get_parent()
            if parent is None or parent.get_role_name() == "application":
                return acc.get_role_name()
            acc = parent
        return None

    def pump(self, seconds):
        """Dispatches events for `seconds`."""
        context = self.GLib.MainContext.default()
        end = time.monotonic() + seconds
        while True:
            while context.iteration(False):
                pass
            if time.monotonic() >= end:
                return
            time.sleep(0.02)

    def app(self):
        desktop = self.Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_process_id() == self.pid:
                return app
        return None

    def node(self, acc):
        """What a screen reader says of one object: its role, its name, the
        actions it offers and those of its states that matter here."""
        states = acc.get_state_set()
        actions = []
        if "Action" in acc.get_interfaces():
            action = self.Atspi.Action
            # Qt answers the action's plain name only, which Atspi calls
            # deprecated in favour of the localised one.
            with warnings.catch_warnings():
                warnings.simplefilter("ignore", DeprecationWarning)
                actions = [action.get_action_name(acc, i)
                           for i in range(action.get_n_actions(acc))]
        return {"role": acc.get_role_name(), "name": acc.get_name(), "actions": actions,
                "states": {s for s in STATES
                           if states.contains(getattr(self.Atspi.StateType, s.upper()))},
                "acc": acc}

    def children(self, acc):
        return [self.node(acc.get_child_at_index(i)) for i in range(acc.get_child_count())]

    def find(self, acc, role, depth=4):
        """The descendants of `acc` with this role."""
        found = []
        for child in self.children(acc):
            if child["role"] == role:
                found.append(child)
            if depth > 1:
                found += self.find(child["acc"], role, depth - 1)
        return found


def read_bar(reader, checks, when):
    """The window's tree, as a screen reader lists it: the frame named
    Spindart, its menu bar named Spindart holding Start (which alone can be
    pressed) and the three numbers with their labels, and one playfield
    graphic. The menu bar's items as {name's label: node}."""
    app = reader.app()
    frames = [n for n in reader.children(app) if n["role"] == "frame"]
    if not checks.check(len(frames) == 1 and frames[0]["name"] == "Spindart",
                        "%s: the program shows %s, not one frame named Spindart"
                        % (when, [n["name"] for n in frames])):
        return {}
    bars = reader.find(frames[0]["acc"], "menu bar", 2)
    if not checks.check([b["name"] for b in bars] == ["Spindart"],
                        "%s: the menu bars are %s, not one named Spindart"
                        % (when, [b["name"] for b in bars])):
        return {}
    items = reader.children(bars[0]["acc"])
    listed = [(n["role"], n["name"]) for n in items]
    log("%s: menu bar %s" % (when, listed))
    wanted = [("menu item", "Start(F2)")] + [("label", label) for label in LABELS]
    checks.check([(role, name.rsplit(" ", 1)[0] if role == "label" else name)
                  for role, name in listed] == wanted,
                 "%s: the menu bar lists %s, not Start(F2) and three labelled numbers"
                 % (when, listed))
    for n in items:
        want = ["Press"] if n["role"] == "menu item" else []
        checks.check(n["actions"] == want, "%s: %r offers the actions %s, not %s"
                     % (when, n["name"], n["actions"], want))
    shown = [(n["name"], n["states"]) for n in reader.find(frames[0]["acc"], "image", 2)
             if "showing" in n["states"]]
    checks.check([name for name, _ in shown] == ["Playfield"],
                 "%s: the graphics shown are %s, not one named Playfield" % (when, shown))
    return {n["name"].rsplit(" ", 1)[0] if n["role"] == "label" else "Start": n for n in items}


def number(items, label):
    """The number an item reads after its label, or None."""
    item = items.get(label)
    if not item:
        return None
    word = item["name"].rsplit(" ", 1)[-1]
    return int(word) if word.isdigit() else None


def check_start(checks, items, offered, when):
    start = items.get("Start")
    if not start:
        return
    states = {"enabled", "sensitive"} & start["states"]
    checks.check(states == ({"enabled", "sensitive"} if offered else set()),
                 "%s: Start(F2) is %s, it should be %s" % (when, sorted(states) or "greyed",
                                                         "offered" if offered else "greyed"))


def read_box(reader, checks):
    """The end-of-game box: an alert named Spindart, its text readable, its
    OK button focused. The score the text gives, or None."""
    alerts = reader.find(reader.app(), "alert", 1)
    if not checks.check([a["name"] for a in alerts] == ["Spindart"],
                        "the box reads as %s, not one alert named Spindart"
                        % [(a["role"], a["name"]) for a in reader.children(reader.app())]):
        return None
    box = alerts[0]["acc"]
    texts = [n["name"] for n in reader.find(box, "label") if "Your Score:" in n["name"]]
    log("the box: texts %r" % texts)
    # at-spi2-core names the role "push button" up to Debian 12, "button" after.
    buttons = [(n["name"], "focused" in n["states"])
               for n in reader.find(box, "push button") + reader.find(box, "button")]
    checks.check(buttons == [("OK", True)], "the box's buttons are %s, not one focused OK"
                 % buttons)
    if not checks.check(len(texts) == 1, "the box's text is not readable: labels %r"
                        % [n["name"] for n in reader.find(box, "label")]):
        return None
    word = texts[0].rsplit(":", 1)[-1].strip()
    return int(word) if word.isdigit() else None


def push_ship(s):
    """Turns the ship a step or two clockwise and thrusts for five or six
    frames. From rest that is a drift of some 5 to 20 pixels a frame
    across the wrapping field, which sweeps it finely enough to take a
    target every few seconds, for most of the headings a push can give."""
    s.hold("Right", 0.045)
    s.hold("space", 0.165)


def play_to_box(s, reader, checks, since):
    """Dispatches the game's events until its box opens. The ship is pushed
    at the start, and again after three seconds without a point, for a drift
    that takes no target in a while is likely one that takes none at all;
    never in the last three seconds, when a key could land on the box."""
    push_ship(s)
    pushed, read_during = time.monotonic(), False
    while not s.box_window():
        reader.pump(0.1)
        now = time.monotonic()
        if now - since > 40:
            raise DriveError("no end-of-game box 40 s after F2")
        s.game.check_alive("the game")
        if not read_during and now - since >= 5.5:
            read_during = True
            during = read_bar(reader, checks, "%.1f s into the game" % (now - since))
            check_start(checks, during, False, "during the game")
            left = number(during, "Time:")
            ticked = int(now - since)  # or one less, not yet dispatched
            checks.check(left in (GAME_SECONDS - ticked, GAME_SECONDS - ticked + 1),
                         "%.1f s into the game the time reads %r"
                         % (now - since, during.get("Time:", {}).get("name")))
        points = [t for t, kind, name, *_ in reader.events
                  if kind.endswith("accessible-name") and name.startswith("Your Score:")]
        if now - max([pushed] + points) > 3 and now - since < GAME_SECONDS - 3:
            push_ship(s)
            pushed = time.monotonic()


@pytest.mark.ctest_timeout(60)
@pytest.mark.ctest_label("whole-game")
def test_whole_game(binary, qt_version, checks):
    """One game from F2 to its box and after, read over AT-SPI."""
    with X11Session() as s, PrivateBus(s.work) as bus:
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = bus.address
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        # Listening before the program starts: Qt asks the registry which
        # events are listened to as it joins the bus, and may miss a
        # listener that comes meanwhile (it then, now and then, sent no
        # state change at all).
        reader = Reader()
        # Qt reads the tree out even without a screen reader running here.
        s.launch(binary, {"DBUS_SESSION_BUS_ADDRESS": bus.address,
                          "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        reader.pid = s.game.pid
        try:
            wait_until("the program on the AT-SPI bus", lambda: reader.app() is not None
                       and reader.app().get_child_count() > 0, 10, 0.1)
        except DriveError:
            raise DriveError("the program never showed on the AT-SPI bus:\n" + s.game.stderr())

        before = read_bar(reader, checks, "before a game")
        check_start(checks, before, True, "before a game")
        checks.check([number(before, label) for label in LABELS] == [0, 0, GAME_SECONDS],
                     "before a game the numbers read %s"
                     % [before.get(label, {}).get("name") for label in LABELS])

        if qt_version >= (6, 8):
            # What a live region would say: the score politely, the rest not unasked.
            live = {label: before[label]["acc"].get_attributes().get("live")
                    for label in LABELS if label in before}
            checks.check(live == {"Your Score:": "polite", "Hi Score:": "off", "Time:": "off"},
                         "the numbers' live attributes are %s" % live)

        reader.pump(0.2)
        reader.events.clear()
        since = time.monotonic()
        s.tap("F2")
        play_to_box(s, reader, checks, since)
        box_score = []
        s.finish_game(checks, "the game", since,
                      on_box=lambda _: box_score.append(read_box(reader, checks)))
        reader.pump(0.5)
        after = read_bar(reader, checks, "after the game")
        check_start(checks, after, True, "after the game")
        s.close_expecting_zero(checks, "after the game")

    points = number(after, "Your Score:")
    log("points: the menu bar reads %r, the box %r" % (points, box_score))
    checks.check(points is not None and box_score == [points],
                 "the menu bar reads the score %r, the box %r" % (points, box_score))
    checks.check(bool(points), "the ship took no target: the score's events went unchecked")
    checks.check(number(after, "Hi Score:") == points and number(after, "Time:") == 0,
                 "after the game the numbers read %s"
                 % [after.get(label, {}).get("name") for label in LABELS])
    check_events(checks, reader.events, since, points or 0, qt_version)
    checks.assert_all()


def score_reads_hold(reads, points):
    """Whether the scores read at the score's name changes are those of one
    change a point. A change tells which item changed, not its new name
    (Qt sends the item), so the name is read as the change is handled: by
    then a target taken a step later may have raised it again, and two
    changes read the same, later score ("4, 6, 6"). So there is one a
    point, the n-th reads n or more and never less than the one before it,
    and the last reads the final score."""
    return (len(reads) == points and all(isinstance(n, int) for n in reads)
            and reads == sorted(reads) and all(n >= i for i, n in enumerate(reads, 1))
            and (not reads or reads[-1] == points))


@pytest.mark.parametrize("reads, points, holds", [
    pytest.param([1, 2, 3], 3, True, id="each-point-read-as-it-came"),
    pytest.param([1, 3, 3], 3, True, id="a-change-read-after-the-next-point"),
    pytest.param([], 0, True, id="no-points"),
    pytest.param([1, 3], 3, False, id="a-point-without-a-change"),
    pytest.param([1, 2, 2, 3], 3, False, id="a-change-sent-twice"),
    pytest.param([1, 1, 3], 3, False, id="a-change-reading-a-stale-score"),
    pytest.param([2, 1, 3], 3, False, id="the-score-going-down"),
    pytest.param([1, 2, 4], 3, False, id="a-score-past-the-final-one"),
    pytest.param([1, 2, None], 3, False, id="a-change-of-another-name"),
])
def test_score_reads(reads, points, holds):
    assert score_reads_hold(reads, points) == holds


def check_events(checks, events, since, points, qt_version):
    """What the game told a screen reader from F2 to the end: each second's
    time and each point once, the best score once at the end, and nothing
    else; Start greyed, then offered again."""
    names = [name for _, kind, name, _, _, window in events
             if kind.endswith("accessible-name") and window == "frame"]
    by_label = {label: [n for n in names if n.startswith(label + " ")] for label in LABELS}
    seconds = events[-1][0] - since if events else 0
    log("%d name changes in %.1f s: %d for the time, %d for the score (%d points), %d for "
        "the best score" % (len(names), seconds, len(by_label["Time:"]),
                            len(by_label["Your Score:"]), points, len(by_label["Hi Score:"])))
    wanted = {"Time:": ["Time: %d" % n for n in range(GAME_SECONDS - 1, -1, -1)],
              "Your Score:": ["Your Score: %d" % n for n in range(1, points + 1)],
              "Hi Score:": ["Hi Score: %d" % points] if points else []}
    for label in ("Time:", "Hi Score:"):
        checks.check(by_label[label] == wanted[label], "the name changes of %r were %s, not %s"
                     % (label, by_label[label], wanted[label]))
    scores = [number({"Your Score:": {"name": n}}, "Your Score:") for n in by_label["Your Score:"]]
    checks.check(score_reads_hold(scores, points),
                 "the name changes of 'Your Score:' read %s, not one a point up to %d"
                 % (scores, points))
    others = [n for n in names if not any(n in want for want in wanted.values())]
    checks.check(not others, "%d other name changes in the game's window (a frame's?): %s"
                 % (len(others), others[:10]))
    enabled = [(name, detail) for _, kind, name, detail, _, _ in events
               if kind == "object:state-changed:enabled"]
    checks.check(enabled == [("Start(F2)", 0), ("Start(F2)", 1)],
                 "Start's enabled state changed %s, not greyed once and offered once" % enabled)
    said = [text for _, kind, _, _, text, _ in events if kind == "object:announcement"]
    if qt_version >= (6, 8):
        checks.check(said == wanted["Your Score:"], "said unasked: %s, not each new score" % said)
    else:
        checks.check(not said, "said unasked: %s, though this Qt has no announcements" % said)
