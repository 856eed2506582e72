"""WebKitGTK: its MiniBrowser driven through WebKitWebDriver, over plain
HTTP, on a private Xvfb (WebKitGTK has no headless mode of its own).

The device pixel ratio is GTK's scale, GDK_SCALE in the browser's
environment: a whole number, fixed for the browser's life, so a page at
another ratio gets a new browser. The driver runs nothing before the page's
scripts and offers no console: both come from the tests' Site (engines.Site)."""

import base64
import glob
import io
import json
import os
import shutil
import subprocess
import tempfile
import urllib.error
import urllib.request

from spindart_drive.common import free_port, stop, wait_until
from spindart_drive.xvfb import Xvfb

import engines

DRIVER = shutil.which("WebKitWebDriver") or "/usr/bin/WebKitWebDriver"

# MiniBrowser comes with the WebKitGTK library the driver depends on, in
# that library's folder: the GTK 3 build (webkit2gtk-4.1) on Debian 12 and
# 13 alike; the GTK 4 build's (webkitgtk-6.0) only where that is all there is.
MINIBROWSERS = ("/usr/lib/*/webkit2gtk-4.1/MiniBrowser", "/usr/lib/*/webkitgtk-6.0/MiniBrowser",
                "/usr/libexec/webkit2gtk-4.1/MiniBrowser", "/usr/libexec/webkitgtk-6.0/MiniBrowser")

# The value of any expression, as a console gives it, as JSON: WebDriver's
# scripts are function bodies.
EVALUATE = """const done = arguments[arguments.length - 1];
Promise.resolve().then(() => (0, eval)(arguments[0]))
    .then((v) => done({value: JSON.stringify(v === undefined ? null : v)}),
          (e) => done({thrown: String(e && e.stack || e)}));"""


class LostAnswer(RuntimeError):
    """WebKitWebDriver now and then answers "Could not parse script result"
    for a script that ran, as the page's box opens."""


def minibrowser():
    for pattern in MINIBROWSERS:
        for path in sorted(glob.glob(pattern)):
            if os.access(path, os.X_OK):
                return path
    raise RuntimeError("no WebKitGTK MiniBrowser in " + ", ".join(MINIBROWSERS))


class Engine(engines.WebDriverInput, engines.Engine):
    name = "webkit"
    ratios = (1, 2)
    # The MiniBrowser's window is no narrower than its toolbar.
    narrowest = 450
    # WebDriver runs a script's text as a function's body: a console's
    # expression, statements before it, needs eval there (EVALUATE).
    driver_evals = True
    lost_answer = (LostAnswer,)
    cannot = {
        "virtual_time": "WebDriver has no clock a test can hold",
        "lifecycle": "WebDriver cannot hide or freeze a tab as the browser does",
        "touch": "WebKitGTK's WebDriver has no touch pointers",
        "live_ratio": "the ratio is GDK_SCALE, fixed for the browser's life",
        "accessibility": "WebKitWebDriver gives no accessibility tree",
        "located": "WebKitWebDriver finds no element by its role and name",
        "no_workers": "WebKitGTK's browser has no switch for service workers",
        "install": "WebKitGTK's browser does not install a page as an app",
        "layout_shift": "WebKit reports no layout shifts, and its driver cannot slow the"
                        " processor",
        "screen_reader": "the screen reader is heard over Firefox, the browser of Debian's"
                         " desktops",
    }

    def start(self, scale=1, workers=True):
        if not hasattr(self, "x"):
            self.x = Xvfb(size="3000x2000")
            self.x.start()
            # Its own runtime folder, as a session would give it (root's CI
            # has none), and only the private X server to show on.
            self.runtime = tempfile.mkdtemp(prefix="spindart-webkit-")
        self.scale = scale
        self.port = free_port()
        env = dict(os.environ, DISPLAY=self.x.display, GDK_SCALE=str(scale),
                   GDK_BACKEND="x11", XDG_RUNTIME_DIR=self.runtime)
        env.pop("WAYLAND_DISPLAY", None)
        self.driver = subprocess.Popen([DRIVER, "--port=%d" % self.port], env=env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def answers():
            try:
                return self.call("GET", "/status") is not None
            except (OSError, urllib.error.URLError):
                return False
        wait_until("WebKitWebDriver's /status", answers, 20, 0.02, gone=self.driver)
        options = {"binary": minibrowser(), "args": ["--automation"]}
        self.session = "/session/%s" % self.call("POST", "/session", {
            "capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": options}}})["sessionId"]
        self.call("POST", self.session + "/timeouts", {"script": 60000})

    def close(self):
        try:
            self.stop_browser()
        finally:
            self.x.stop()
            shutil.rmtree(self.runtime, ignore_errors=True)

    def stop_browser(self):
        try:
            self.call("DELETE", self.session)
        except (OSError, urllib.error.URLError, RuntimeError):
            pass
        stop(self.driver)

    def call(self, method, path, body=None):
        request = urllib.request.Request(
            "http://127.0.0.1:%d%s" % (self.port, path), method=method,
            data=None if body is None else json.dumps(body).encode(),
            headers={"Content-Type": "application/json; charset=utf-8"})
        try:
            with urllib.request.urlopen(request, timeout=90) as r:
                return json.load(r)["value"]
        except urllib.error.HTTPError as e:
            answer = json.load(e).get("value", {})
            raise RuntimeError("%s %s: %s: %s" % (method, path, answer.get("error"),
                                                   answer.get("message"))) from None

    def _load(self, url, width, height, ratio):
        if ratio != self.scale:
            if ratio not in self.ratios:
                raise ValueError("webkit: no ratio %s, only %s" % (ratio, self.ratios))
            self.stop_browser()
            self.start(scale=ratio)
        self.set_viewport(width, height, ratio)
        self.call("DELETE", self.session + "/actions")
        self.call("POST", self.session + "/url", {"url": url})

    def set_viewport(self, width, height, ratio=1):
        if ratio != self.scale:
            self.require("live_ratio")
        # The window's frame and the browser's bar come on top of the
        # viewport. The driver answers with the window's new size before the
        # page's viewport follows it: read at once, the old viewport would
        # size the window wrongly again, so each try waits for the viewport.
        viewport = "[innerWidth, innerHeight]"
        inner = self.js(viewport)
        for _ in range(3):
            if inner == [width, height]:
                return
            rect = self.call("GET", self.session + "/window/rect")
            self.call("POST", self.session + "/window/rect",
                      {"width": rect["width"] + width - inner[0],
                       "height": rect["height"] + height - inner[1]})
            try:
                wait_until("webkit: a viewport of %dx%d" % (width, height),
                           lambda: self.js(viewport) == [width, height], 5)
                return
            except TimeoutError:
                inner = self.js(viewport)
        raise RuntimeError("webkit: the viewport stays %s, not %dx%d" % (inner, width, height))

    def js(self, expression):
        try:
            answer = self.call("POST", self.session + "/execute/async",
                               {"script": EVALUATE, "args": [expression]})
        except RuntimeError as e:
            if "Could not parse script result" in str(e):
                raise LostAnswer(str(e)) from None
            raise
        if "thrown" in answer:
            raise RuntimeError("%s: %s" % (expression, answer["thrown"]))
        return json.loads(answer["value"])

    def actions(self, *sources):
        self.call("POST", self.session + "/actions", {"actions": list(sources)})

    def screenshot(self):
        from PIL import Image
        # The driver's picture is the last one the view drew, which on a
        # cold start may be from before the page's first paint: let the
        # page draw twice first.
        self.js("new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))")
        data = self.call("GET", self.session + "/screenshot")
        return Image.open(io.BytesIO(base64.b64decode(data))).convert("RGB")
