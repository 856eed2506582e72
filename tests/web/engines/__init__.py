"""The browsers the page's tests run in, each through a small client of its
own behind one interface, so that a case is written once for all of them:

    chromium   headless Chromium over the DevTools protocol
               (scripts/spindart_drive/devtools.py)
    firefox    headless Firefox ESR over WebDriver BiDi
    webkit     WebKitGTK's MiniBrowser through WebKitWebDriver, on an Xvfb

    engine = engines.load("firefox")(site)
    engine.start()
    engine.open(ratio=1.5, before_load=SCRIPT)
    engine.press("F2")
    ...
    engine.close()

What an engine cannot do is said once, in its class's `cannot`; a case
asks with `require(what)`, which skips it there with the reason."""

import importlib
import json
import unittest

from spindart_drive import webserver
from spindart_drive.common import wait_until

NAMES = ("chromium", "firefox", "webkit")

PRELUDE_PATH = webserver.PRELUDE_PATH
# First in every page the tests' Site serves: what the page throws, rejects
# without a handler, fails to load or writes with console.error, kept where
# any engine can read it (WebKitGTK's driver offers no console at all).
RECORDER = """(() => {
    const seen = window.spindartErrors = [];
    // WebKit's stacks leave the message out.
    const text = (v) => String(v) + (v && v.stack ? "\\n" + v.stack : "");
    addEventListener("error", (e) => {
        if (e instanceof ErrorEvent)
            seen.push("uncaught " + (e.error ? text(e.error) : e.message)
                      + " (" + e.filename + ":" + e.lineno + ")");
        else if (e.target && e.target !== window)
            seen.push("failed to load " + (e.target.src || e.target.href || e.target.tagName));
    }, true);
    addEventListener("unhandledrejection",
                     (e) => seen.push("unhandled rejection: " + text(e.reason)));
    // What the content policy refused (the page is served under one).
    document.addEventListener("securitypolicyviolation", (e) => seen.push(
        "content policy refused " + e.blockedURI + " (" + e.violatedDirective + ")"), true);
    const error = console.error;
    console.error = function (...args) {
        seen.push("console.error: " + args.map(text).join(" "));
        return error.apply(this, args);
    };
})();
"""


def take(found):
    """Empties a list another thread appends to, and returns what it held:
    an item appended meanwhile stays for the next time."""
    taken = found[:len(found)]
    del found[:len(taken)]
    return taken


def load(name):
    """The engine's class, by its name in NAMES."""
    if name not in NAMES:
        raise ValueError("no engine %r (%s)" % (name, ", ".join(NAMES)))
    return importlib.import_module("engines." + name).Engine


class Site(webserver.Site):
    """The page folder served as `make run-web` serves it (webserver.Site),
    but every HTML page gets the prelude as its first script: the error
    recorder, then `before_load`, the script the test wants run before the
    page's own. So it runs the same way in every engine, hooks or none.
    With `policy`, every answer carries the strict content policy and the
    headers that `make run-web` sends, and the page must keep to them: a
    violation is an error of the page's."""

    def __init__(self, folder, policy=True, driver_evals=False):
        self.before_load = ""
        # Every request answered: its path and status.
        self.requests = []
        headers = dict(webserver.HEADERS) if policy else {}
        if policy and driver_evals:
            # The driver's own way into the page is eval: allowed for it,
            # which the page itself never needs.
            headers["Content-Security-Policy"] = webserver.POLICY.replace(
                "'wasm-unsafe-eval'", "'wasm-unsafe-eval' 'unsafe-eval'")
        super().__init__(folder, headers=headers, prelude=RECORDER)

    def prelude_script(self):
        return RECORDER + (self.before_load or "")

    class Handler(webserver.Site.Handler):
        def log_request(self, code="-", size="-"):
            self.server.site.requests.append((self.path, int(code) if isinstance(code, int) else code))


class Engine:
    """One browser with one page, driven from outside as a player would.
    Coordinates are CSS pixels of the viewport; pictures are device pixels."""

    name = None
    # The device pixel ratios the scale case shows the page at; an engine
    # that can set any ratio says so, and shows the other cases' too.
    ratios = (1,)
    any_ratio = False
    # The narrowest viewport its window can have, in CSS pixels.
    narrowest = 0
    # What it cannot do, and why: virtual_time (a clock the test advances),
    # lifecycle (a hidden or frozen tab), touch (fingers on the screen),
    # live_ratio (a new ratio without a new browser), workers (a service
    # worker that keeps the page), install (a page offered as an app),
    # accessibility (what a screen reader is told of an element),
    # located (elements found by their role and accessible name),
    # no_workers (the page where no service worker can keep it),
    # layout_shift (the page's layout shifts measured on a slowed processor),
    # audit (axe-core's accessibility audit run in the page),
    # screen_reader (the page heard through Orca, in a window of its own).
    cannot = {}
    # What the driver raises when it loses a script's answer now and then:
    # wait_for asks again (a look is harmless to repeat).
    lost_answer = ()
    # Whether the driver runs a test's script in the page through eval,
    # which the page's content policy must then allow (for the driver's
    # sake only: the page needs no eval).
    driver_evals = False

    def __init__(self, site):
        self.site = site
        self.kept_errors = []  # of pages already left

    @classmethod
    def can_show(cls, ratio, width=None):
        return (cls.any_ratio or ratio in cls.ratios) and (width is None or width >= cls.narrowest)

    @classmethod
    def require(cls, what):
        if what in cls.cannot:
            raise unittest.SkipTest("%s: %s" % (cls.name, cls.cannot[what]))

    # The browser.
    def start(self, workers=True):
        """Starts the browser with one blank page. workers=False: pages as
        this engine can have them with no service worker (the need
        no_workers says how, or that it cannot)."""
        raise NotImplementedError

    def close(self):
        raise NotImplementedError

    # The page.
    def open(self, width=1400, height=900, ratio=1, before_load=None, path="", recorder=True):
        """Loads the site's page afresh in a viewport of width x height at
        the device pixel ratio; before_load runs in it before any of the
        page's scripts. Returns once its load event has fired. recorder=False
        where the site's server does not serve the page (offline, or from
        a file): then neither runs, and only the engine's own errors are
        seen."""
        self.kept_errors += self.page_errors()
        self.site.before_load = before_load or ""
        self._load(self.site.url + path, width, height, ratio)
        # Where the engine has no console of its own, a recorder that did
        # not run would let every error pass.
        if recorder and not self.js("Array.isArray(window.spindartErrors)"):
            raise RuntimeError("%s: the page's error recorder did not run" % self.name)

    def _load(self, url, width, height, ratio):
        raise NotImplementedError

    def set_viewport(self, width, height, ratio=1):
        """The page's viewport in CSS pixels and its device pixel ratio,
        the page kept."""
        raise NotImplementedError

    def js(self, expression):
        """The expression's value in the page, as JSON gives it; a promise
        is awaited. Statements may come before it, as in a console."""
        raise NotImplementedError

    def wait_for(self, expression, timeout=20, interval=0.02):
        """The expression's value once it is true; a TimeoutError
        (common.WaitTimedOut) naming the engine and the expression if it is
        not within timeout seconds."""
        def look():
            try:
                return self.js(expression)
            except self.lost_answer:
                return None  # asked again: a look is the same the next time
        return wait_until("%s: %s" % (self.name, expression), look, timeout, interval)

    # The keyboard: keys by their KeyboardEvent.key ("ArrowLeft",
    # "ArrowRight", " ", "F2", "Enter", "Escape", "Tab"), modifiers by name
    # ("Alt", "Control", "Shift"), held down with the key.
    def key(self, kind, key, modifiers=()):
        """kind "down" or "up". A "down" of a key already held is the
        keyboard's auto-repeat."""
        raise NotImplementedError

    def press(self, key, modifiers=()):
        self.key("down", key, modifiers)
        self.key("up", key, modifiers)

    # The mouse and the fingers.
    def centre(self, selector):
        return self.js("(() => { const r = document.querySelector(%s).getBoundingClientRect();"
                       " return [r.left + r.width / 2, r.top + r.height / 2]; })()"
                       % json.dumps(selector))

    def click(self, selector):
        """A left button's press and release at the element's centre."""
        x, y = self.centre(selector)
        self._click(x, y)

    def _click(self, x, y):
        raise NotImplementedError

    def mouse(self, kind, selector=None):
        """The left button "down" at the element's centre, or "up" where it
        is."""
        if kind == "down":
            x, y = self.centre(selector)
            self._mouse_down(x, y)
        else:
            self._mouse_up()

    def _mouse_down(self, x, y):
        raise NotImplementedError

    def _mouse_up(self):
        raise NotImplementedError

    def touch(self, *fingers):
        """The fingers on the screen from now on, each an element (its
        selector: the finger on its centre) or a point (x, y). A finger is
        known by its place in the list: one not there before goes down, one
        no longer there lifts, one elsewhere slides; None keeps a place
        empty, so touch(None, b) lifts the first of two and keeps the other.
        touch() lifts them all. Fingers stay down while the page runs, and
        each finger's events are the page's real touch (and pointer) events."""
        self.require("touch")
        points = [tuple(self.centre(f)) if isinstance(f, str) else None if f is None else tuple(f)
                  for f in fingers]
        self._touch(points)

    def _touch(self, points):
        raise NotImplementedError

    # What the page shows and logged.
    def screenshot(self):
        """The viewport as a PIL image (RGB), in device pixels."""
        raise NotImplementedError

    def accessible(self, selector):
        """What a screen reader is told of the element: its role, name,
        description, whether it is left out ("ignored"), and the browser's
        other properties of it by name ("disabled", "live", ...)."""
        raise NotImplementedError

    def located(self, role, name):
        """The ids of the elements a screen reader finds by their role
        ("menubar", "image", ...: the ARIA names, "image" for "img") and
        accessible name, as the engine computes them, in the document's
        order."""
        raise NotImplementedError

    def errors(self):
        """What the pages opened threw or logged as an error since the last
        call: each error is told once."""
        found, self.kept_errors = self.kept_errors + self.page_errors(), []
        return found + self.engine_errors()

    def page_errors(self):
        try:
            return self.js("(window.spindartErrors || []).splice(0)") or []
        except Exception as e:  # a page that no longer answers says so
            return ["the page does not answer: %s" % e]

    def engine_errors(self):
        """What the engine itself reported since the last call, where it
        reports anything."""
        return []


class WebDriverInput:
    """Keys, the mouse and fingers as WebDriver's input actions, which
    Firefox's BiDi and WebKit's classic WebDriver take alike; each engine
    sends them with its own `actions(*sources)`. The driver keeps what is
    held between calls, so a second key-down of a held key is a repeat."""

    # WebDriver's codes of the keys that are not characters.
    CODES = {"ArrowLeft": "\ue012", "ArrowRight": "\ue014", "ArrowUp": "\ue013",
             "ArrowDown": "\ue015", " ": "\ue00d", "F2": "\ue032",
            "Enter": "\ue007", "Escape": "\ue00c", "Tab": "\ue004",
            "Shift": "\ue008", "Control": "\ue009", "Alt": "\ue00a"}

    fingers = []

    def actions(self, *sources):
        raise NotImplementedError

    def _keys(self, steps):
        self.actions({"type": "key", "id": "keyboard",
                      "actions": [{"type": kind, "value": self.CODES[k]} for kind, k in steps]})

    def key(self, kind, key, modifiers=()):
        if kind == "down":
            self._keys([("keyDown", k) for k in (*modifiers, key)])
        else:
            self._keys([("keyUp", k) for k in (key, *reversed(modifiers))])

    def press(self, key, modifiers=()):
        keys = (*modifiers, key)
        self._keys([("keyDown", k) for k in keys] + [("keyUp", k) for k in reversed(keys)])

    @staticmethod
    def _move(x, y):
        # Actions take whole CSS pixels.
        return {"type": "pointerMove", "origin": "viewport", "x": int(round(x)), "y": int(round(y))}

    def _click(self, x, y):
        self.actions({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                      "actions": [self._move(x, y), {"type": "pointerDown", "button": 0},
                                  {"type": "pointerUp", "button": 0}]})

    def _mouse_down(self, x, y):
        self.actions({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                      "actions": [self._move(x, y), {"type": "pointerDown", "button": 0}]})

    def _mouse_up(self):
        self.actions({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                      "actions": [{"type": "pointerUp", "button": 0}]})

    def _touch(self, points):
        # A pointer source a finger, all in the same two ticks: each goes
        # down, slides, lifts or waits beside the others.
        pause = {"type": "pause"}
        sources = []
        for i in range(max(len(points), len(self.fingers))):
            now = points[i] if i < len(points) else None
            before = self.fingers[i] if i < len(self.fingers) else None
            if now is None:
                steps = [{"type": "pointerUp", "button": 0} if before else pause, pause]
            elif before is None:
                steps = [self._move(*now), {"type": "pointerDown", "button": 0}]
            elif before != now:
                steps = [self._move(*now), pause]
            else:
                steps = [pause, pause]
            sources.append({"type": "pointer", "id": "finger%d" % i,
                            "parameters": {"pointerType": "touch"}, "actions": steps})
        self.actions(*sources)
        self.fingers = list(points)

