"""Headless Firefox ESR over WebDriver BiDi, the protocol Firefox itself
serves (Debian has no geckodriver), with python3-websocket."""

import base64
import io
import json
import os
import shutil
import subprocess
import tempfile
import time

import chromium
import engines

FIREFOX = shutil.which("firefox-esr") or "/usr/bin/firefox-esr"

# A fresh profile each time: no first-run or update pages, nothing fetched
# from the network, and a page's timers kept on time wherever it is.
PREFS = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.startup.page": 0,
    "browser.aboutwelcome.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.disabledForTesting": True,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "dom.timeout.enable_budget_timer_throttling": False,
    "dom.min_background_timeout_value": 4,
}


class Engine(engines.WebDriverInput, engines.Engine):
    name = "firefox"
    ratios = (1, 1.5, 2)
    any_ratio = True
    cannot = {
        "virtual_time": "WebDriver BiDi has no clock a test can hold",
        "lifecycle": "WebDriver BiDi cannot hide or freeze a tab as the browser does",
        "accessibility": "WebDriver BiDi gives no element's role or accessible name",
        "install": "Firefox on the desktop does not install a page as an app",
        "layout_shift": "Firefox reports no layout shifts, and WebDriver BiDi cannot slow the"
                        " processor",
    }
    if not shutil.which("orca"):
        cannot["screen_reader"] = "no orca here (scripts/install-deps.sh installs it)"

    def start(self, workers=True, environment=None):
        """environment: Firefox in a window, on the display and with the
        environment given (a screen reader's session), not headless."""
        self.profile = tempfile.mkdtemp(prefix="spindart-firefox-")
        prefs = dict(PREFS, **({} if workers else {"dom.serviceWorkers.enabled": False}))
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            for name, value in prefs.items():
                f.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
        self.process = subprocess.Popen(
            [FIREFOX, *([] if environment else ["--headless"]), "--no-remote",
             "--profile", self.profile, "--remote-debugging-port=0", "--width=1400",
             "--height=900", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=environment)
        port_file = os.path.join(self.profile, "WebDriverBiDiServer.json")
        deadline = time.monotonic() + 30
        while True:
            try:
                with open(port_file) as f:
                    port = json.load(f)["ws_port"]
                break
            except (OSError, ValueError, KeyError):
                if time.monotonic() > deadline or self.process.poll() is not None:
                    raise RuntimeError("firefox did not start")
                time.sleep(0.05)
        self.logged = []
        self.socket = chromium.MessageSocket("ws://127.0.0.1:%d/session" % port, self._event)
        self.send("session.new", capabilities={})
        self.context = self.send("browsingContext.getTree")["contexts"][0]["context"]
        self.send("session.subscribe", events=["log.entryAdded"])
        self.fingers = []

    def pid(self):
        """The browser's own process; every other process of it (the fork
        server, the content, socket and utility processes) descends from it."""
        return self.process.pid

    def close(self):
        try:
            self.socket.close()
        finally:
            chromium.stop(self.process)
            shutil.rmtree(self.profile, ignore_errors=True)

    def _event(self, message):
        if message.get("method") == "log.entryAdded" and message["params"]["level"] == "error":
            self.logged.append(message["params"])

    def send(self, method, timeout=60, **params):
        message = self.socket.call(method, params, timeout)
        if message.get("type") == "error":
            raise RuntimeError("%s: %s: %s" % (method, message.get("error"),
                                               message.get("message")))
        return message["result"]

    def _load(self, url, width, height, ratio):
        self.set_viewport(width, height, ratio)
        self.release()
        self.send("browsingContext.navigate", context=self.context, url=url, wait="complete")

    def set_viewport(self, width, height, ratio=1):
        self.send("browsingContext.setViewport", context=self.context,
                  viewport={"width": width, "height": height}, devicePixelRatio=ratio)

    def js(self, expression):
        result = self.send("script.evaluate", expression=expression,
                           target={"context": self.context}, awaitPromise=True,
                           resultOwnership="none")
        if result["type"] == "exception":
            details = result["exceptionDetails"]
            raise RuntimeError("%s: %s" % (expression, details.get("text", details)))
        return _value(result["result"])

    def actions(self, *sources):
        self.send("input.performActions", context=self.context, actions=list(sources))

    def _keys(self, steps):
        # A keyboard types into the frame that has the focus; Firefox's
        # driver types into the top page's document even then, so keys go
        # to the focused frame's own context, as the keyboard sends them.
        frame = self.js("(() => { const e = document.activeElement;"
                        " return e && e.tagName === 'IFRAME'"
                        " ? [...document.querySelectorAll('iframe')].indexOf(e) : -1; })()")
        context = self.context
        if frame >= 0:
            tree = self.send("browsingContext.getTree", root=self.context)["contexts"][0]
            context = tree["children"][frame]["context"]
        self.send("input.performActions", context=context, actions=[
            {"type": "key", "id": "keyboard",
             "actions": [{"type": kind, "value": self.CODES[k]} for kind, k in steps]}])

    def release(self):
        """Lets go of every key, button and finger the page was given."""
        self.send("input.releaseActions", context=self.context)
        self.fingers = []

    def located(self, role, name):
        nodes = self.send("browsingContext.locateNodes", context=self.context,
                          locator={"type": "accessibility", "value": {"role": role, "name": name}})
        return [n["value"].get("attributes", {}).get("id") for n in nodes["nodes"]]

    def screenshot(self):
        from PIL import Image
        data = self.send("browsingContext.captureScreenshot", context=self.context)["data"]
        return Image.open(io.BytesIO(base64.b64decode(data))).convert("RGB")

    def engine_errors(self):
        return ["%s: %s" % (e.get("type"), e.get("text")) for e in engines.take(self.logged)]


def _value(remote):
    """A BiDi remote value as the JSON value it stands for."""
    kind, value = remote["type"], remote.get("value")
    if kind in ("undefined", "null"):
        return None
    if kind == "number" and isinstance(value, str):
        return {"NaN": float("nan"), "-0": -0.0, "Infinity": float("inf"),
                "-Infinity": float("-inf")}[value]
    if kind in ("array", "set"):
        return [_value(v) for v in value]
    if kind in ("object", "map"):
        return {k if isinstance(k, str) else str(_value(k)): _value(v) for k, v in value}
    if kind == "bigint":
        return int(value)
    return value
