"""Headless Firefox ESR over WebDriver BiDi, through the client the bench
uses too (scripts/spindart_drive/bidi.py)."""

import base64
import io
import shutil

from spindart_drive import bidi

import engines


class Engine(engines.WebDriverInput, bidi.Firefox, engines.Engine):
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

    def _load(self, url, width, height, ratio):
        self.set_viewport(width, height, ratio)
        self.release()
        self.navigate(url)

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
