"""Headless Chromium, through the DevTools client the bench uses too
(scripts/spindart_drive/devtools.py). Everything the cases ask can be done here, and more:
virtual time and a tab hidden or frozen by the browser itself, through
`page` and `browser`."""

import json
import os

from spindart_drive import devtools

import engines

MODIFIER_BITS = {"Alt": 1, "Control": 2, "Meta": 4, "Shift": 8}


class Engine(engines.Engine):
    name = "chromium"
    ratios = (1, 1.5, 2)
    any_ratio = True
    cannot = {
        "screen_reader": "headless Chromium shows no window a screen reader can read; its own"
                         " accessibility tree is checked instead (case reader)",
    }

    def start(self, workers=True):
        # Without: the page opened as a file, which has no workers; its
        # program may then be read as a file too, as a player would allow.
        self.from_files = not workers
        self.browser = devtools.Browser(
            extra_flags=[] if workers else ["--allow-file-access-from-files"],
            width=1400, height=900)
        self.page = self.browser.page()
        self.page.send("Page.enable")
        self.page.send("Runtime.enable")
        self.held = set()
        self.fingers = {}
        self.touch_ready = False

    def close(self):
        self.page.close()
        self.browser.close()

    def _load(self, url, width, height, ratio):
        if self.from_files:
            url = "file://" + os.path.join(os.path.abspath(self.site.folder),
                                           url[len(self.site.url):] or "index.html")
        self.set_viewport(width, height, ratio)
        self.held.clear()
        self.fingers = {}
        self.page.send("Page.navigate", url=url)
        self.page.wait_event("Page.loadEventFired")

    def set_viewport(self, width, height, ratio=1):
        self.page.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                       deviceScaleFactor=ratio, mobile=False)

    def js(self, expression):
        return self.page.js(expression)

    def key(self, kind, key, modifiers=()):
        bits = sum(MODIFIER_BITS[m] for m in modifiers)
        if kind == "down":
            self.page.key("keyDown", key, auto_repeat=key in self.held, modifiers=bits)
            self.held.add(key)
        else:
            self.page.key("keyUp", key, modifiers=bits)
            self.held.discard(key)

    def _click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.page.send("Input.dispatchMouseEvent", type=kind, x=x, y=y,
                           button="left", clickCount=1)

    def _mouse_down(self, x, y):
        self.mouse_at = (x, y)
        self.page.send("Input.dispatchMouseEvent", type="mousePressed", x=x, y=y,
                       button="left", clickCount=1)

    def _mouse_up(self):
        x, y = self.mouse_at
        self.page.send("Input.dispatchMouseEvent", type="mouseReleased", x=x, y=y,
                       button="left", clickCount=1)

    def _touch(self, points):
        # A touchEnd lifts the fingers it names; a touchStart or touchMove
        # names every finger down, and Chromium makes an event of each one
        # that is new or has moved since. A finger's id is its place.
        if not self.touch_ready:
            self.page.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
            self.touch_ready = True
        now = {i: dict(x=p[0], y=p[1], id=i) for i, p in enumerate(points) if p is not None}
        before = self.fingers
        lifted = [f for i, f in before.items() if i not in now]
        if lifted:
            self.page.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=lifted)
        kept = [f for i, f in now.items() if i in before]
        if any(f != before[f["id"]] for f in kept):
            self.page.send("Input.dispatchTouchEvent", type="touchMove", touchPoints=kept)
        if any(i not in before for i in now):
            self.page.send("Input.dispatchTouchEvent", type="touchStart",
                           touchPoints=list(now.values()))
        self.fingers = now

    def screenshot(self):
        return self.page.screenshot()

    def located(self, role, name):
        document = self.page.send("Runtime.evaluate", expression="document")["result"]
        nodes = self.page.send("Accessibility.queryAXTree", objectId=document["objectId"],
                               accessibleName=name, role=role)["nodes"]
        ids = []
        for node in nodes:
            if "backendDOMNodeId" in node and not node.get("ignored"):
                element = self.page.send("DOM.resolveNode",
                                         backendNodeId=node["backendDOMNodeId"])["object"]
                ids.append(self.page.send("Runtime.callFunctionOn", objectId=element["objectId"],
                                          functionDeclaration="function () { return this.id; }",
                                          returnByValue=True)["result"].get("value"))
        return ids

    def accessible(self, selector):
        element = self.page.send("Runtime.evaluate", expression="document.querySelector(%s)"
                                 % json.dumps(selector))["result"]
        node = self.page.send("Accessibility.getPartialAXTree", objectId=element["objectId"],
                              fetchRelatives=False)["nodes"][0]

        def value(field):
            return node.get(field, {}).get("value")
        return {"role": value("role"), "name": value("name"),
                "description": value("description"), "ignored": node["ignored"],
                **{p["name"]: p["value"].get("value") for p in node.get("properties", [])}}

    def engine_errors(self):
        return (["uncaught %s" % e["exceptionDetails"] for e in engines.take(self.page.exceptions)]
                + ["console.error: %s" % [a.get("value", a.get("description")) for a in e["args"]]
                   for e in engines.take(self.page.console_errors)])
