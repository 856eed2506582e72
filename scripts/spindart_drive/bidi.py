"""Headless Firefox ESR over WebDriver BiDi, the protocol Firefox itself
serves (Debian has no geckodriver), with python3-websocket: the browser
tests' firefox engine and the browser benchmarks drive it."""

import json
import os
import shutil
import subprocess
import tempfile

from .common import stop, wait_until
from .devtools import MessageSocket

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


class Firefox:
    """One Firefox with one page (its top browsing context)."""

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

        def written_port():
            try:
                with open(port_file) as f:
                    return json.load(f)["ws_port"]
            except (OSError, ValueError, KeyError):
                return None
        port = wait_until("firefox's WebDriverBiDiServer.json", written_port, 30,
                          gone=self.process)
        self.logged = []
        self.socket = MessageSocket("ws://127.0.0.1:%d/session" % port, self._event)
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
            if getattr(self, "socket", None):
                self.socket.close()
        finally:
            stop(self.process)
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

    def navigate(self, url):
        self.send("browsingContext.navigate", context=self.context, url=url, wait="complete")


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
