"""Headless Chromium over the DevTools protocol, with nothing but the
standard library and python3-websocket: the browser and one page to drive,
and the numbered-message socket that Firefox's WebDriver BiDi speaks too.
The browser tests' chromium engine and the browser benchmarks drive it."""

import base64
import io
import json
import os
import queue
import shutil
import subprocess
import tempfile
import threading
import time
import urllib.request

import websocket

from .common import WaitTimedOut, stop, wait_until

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"

# Root needs no sandbox; timers of a page in the background stay on time, so
# a test that opens a second page does not slow the first unless it asks to.
FLAGS = [
    "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
    "--no-default-browser-check", "--disable-extensions", "--mute-audio",
    "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
    "--disable-backgrounding-occluded-windows", "--remote-allow-origins=*",
    "--disable-features=Translate,MediaRouter,OptimizationHints",
]


class Browser:
    def __init__(self, extra_flags=(), width=800, height=600):
        self.profile = tempfile.mkdtemp(prefix="spindart-chromium-")
        # Its temporary folders too (the singleton's socket, which a browser
        # that is stopped leaves behind) go with the profile.
        temp = os.path.join(self.profile, "tmp")
        os.mkdir(temp)
        self.process = subprocess.Popen(
            [CHROMIUM, *FLAGS, *extra_flags, "--remote-debugging-port=0",
             "--user-data-dir=" + self.profile, "--window-size=%d,%d" % (width, height),
             "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env=dict(os.environ, TMPDIR=temp))
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        try:
            # Its first line, the port, is whole once the second is written.
            self.port = int(wait_until("chromium's DevToolsActivePort",
                                       lambda: _lines(port_file)[1:] and _lines(port_file)[0],
                                       20, gone=self.process))
        except WaitTimedOut:
            self.close()
            raise

    def targets(self):
        with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % self.port) as r:
            return [t for t in json.load(r) if t["type"] == "page"]

    def page(self):
        return Page(self.targets()[0]["webSocketDebuggerUrl"])

    def new_page(self, url="about:blank"):
        request = urllib.request.Request(
            "http://127.0.0.1:%d/json/new?%s" % (self.port, url), method="PUT")
        with urllib.request.urlopen(request) as r:
            target = json.load(r)
        return target["id"], Page(target["webSocketDebuggerUrl"])

    def activate(self, target_id):
        with urllib.request.urlopen("http://127.0.0.1:%d/json/activate/%s" % (self.port, target_id)):
            pass

    def pids(self):
        """The browser's process and all below it (the zygote's too)."""
        pids, todo = [], [self.process.pid]
        while todo:
            pid = todo.pop()
            pids.append(pid)
            try:
                with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
                    todo += [int(c) for c in f.read().split()]
            except OSError:
                pass
        return pids

    def renderer_pids(self):
        found = []
        for pid in self.pids():
            try:
                with open("/proc/%d/cmdline" % pid, "rb") as f:
                    if b"--type=renderer" in f.read():
                        found.append(pid)
            except OSError:
                pass
        return found

    def close(self):
        stop(self.process, 5)
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    """One page's DevTools session: commands, events, and a few helpers."""

    def __init__(self, ws_url):
        self.events = queue.Queue()
        self.exceptions = []
        self.console_errors = []
        self.socket = MessageSocket(ws_url, self._event)

    def _event(self, message):
        if message.get("method") == "Runtime.exceptionThrown":
            self.exceptions.append(message["params"])
        elif (message.get("method") == "Runtime.consoleAPICalled"
              and message["params"]["type"] == "error"):
            self.console_errors.append(message["params"])
        self.events.put(message)

    def send(self, method, timeout=60, **params):
        message = self.socket.call(method, params, timeout)
        if "error" in message:
            raise RuntimeError("%s: %s" % (method, message["error"]))
        return message["result"]

    def wait_event(self, method, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError(method)
            try:
                message = self.events.get(timeout=left)
            except queue.Empty:
                raise TimeoutError(method)
            if message.get("method") == method:
                return message["params"]

    def js(self, expression):
        result = self.send("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def wait_for(self, expression, timeout=20, interval=0.02):
        return wait_until(expression, lambda: self.js(expression), timeout, interval)

    def open(self, url, scale=None, width=800, height=600, before_load=None):
        self.send("Page.enable")
        self.send("Runtime.enable")
        if scale is not None:
            self.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                      deviceScaleFactor=scale, mobile=False)
        if before_load:
            self.send("Page.addScriptToEvaluateOnNewDocument", source=before_load)
        self.send("Page.navigate", url=url)
        self.wait_event("Page.loadEventFired")

    def key(self, kind, key, auto_repeat=False, modifiers=0):
        code, vk, text = KEYS[key]
        params = dict(type=kind, key=key, code=code, windowsVirtualKeyCode=vk,
                      nativeVirtualKeyCode=vk, autoRepeat=auto_repeat, modifiers=modifiers)
        if kind == "keyDown" and text:
            params["text"] = text
        elif kind == "keyDown":
            params["type"] = "rawKeyDown"
        self.send("Input.dispatchKeyEvent", **params)

    def press(self, key, modifiers=0):
        self.key("keyDown", key, modifiers=modifiers)
        self.key("keyUp", key, modifiers=modifiers)

    def click(self, selector):
        box = self.js("(() => { const r = document.querySelector(%s).getBoundingClientRect();"
                      " return [r.left + r.width / 2, r.top + r.height / 2]; })()"
                      % json.dumps(selector))
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", type=kind, x=box[0], y=box[1],
                      button="left", clickCount=1)

    def screenshot(self):
        from PIL import Image
        data = self.send("Page.captureScreenshot", format="png")["data"]
        return Image.open(io.BytesIO(base64.b64decode(data))).convert("RGB")

    # Virtual time: the page's timers run only as far as it is granted.
    def pause_time(self):
        self.send("Emulation.setVirtualTimePolicy", policy="pause")

    def advance(self, ms):
        """Lets the page's clock run ms further. A busy page may leave a
        timer that fell due near the end of a grant for the next one, so the
        last millisecond is granted apart: what fell due before it has run
        by then. Steps that end a millisecond or more from every tick are
        exact."""
        if ms > 1:
            self._grant(ms - 1)
        self._grant(1)

    def _grant(self, ms):
        pending = []
        while not self.events.empty():
            message = self.events.get()
            if message.get("method") != "Emulation.virtualTimeBudgetExpired":
                pending.append(message)
        for message in pending:
            self.events.put(message)
        self.send("Emulation.setVirtualTimePolicy", policy="advance", budget=ms)
        self.wait_event("Emulation.virtualTimeBudgetExpired", timeout=60)

    def close(self):
        self.socket.close()


class MessageSocket:
    """Numbered commands and their answers over a WebSocket, as both the
    DevTools protocol and WebDriver BiDi speak them: an answer carries its
    command's id; anything else is an event, handed to on_event on the
    reader's thread."""

    def __init__(self, url, on_event):
        self.ws = websocket.create_connection(url, timeout=60, suppress_origin=True)
        self.on_event = on_event
        self.next_id = 0
        self.results = {}
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        while True:
            try:
                message = json.loads(self.ws.recv())
            except Exception:
                return
            if "id" in message:
                with self.lock:
                    slot = self.results.get(message["id"])
                if slot is not None:
                    slot.put(message)
            else:
                self.on_event(message)

    def call(self, method, params, timeout=60):
        """The answer to the command, whole."""
        with self.lock:
            self.next_id += 1
            ident = self.next_id
            slot = self.results[ident] = queue.Queue()
        self.ws.send(json.dumps({"id": ident, "method": method, "params": params}))
        try:
            return slot.get(timeout=timeout)
        except queue.Empty:
            raise TimeoutError(method) from None
        finally:
            with self.lock:
                del self.results[ident]

    def close(self):
        self.ws.close()


# key: (code, Windows virtual-key code, text)
KEYS = {
    "ArrowLeft": ("ArrowLeft", 0x25, ""),
    "ArrowRight": ("ArrowRight", 0x27, ""),
    "ArrowUp": ("ArrowUp", 0x26, ""),
    "ArrowDown": ("ArrowDown", 0x28, ""),
    " ": ("Space", 0x20, " "),
    "F2": ("F2", 0x71, ""),
    "Enter": ("Enter", 0x0D, "\r"),
    "Escape": ("Escape", 0x1B, ""),
    "Tab": ("Tab", 0x09, ""),
}


def _lines(path):
    try:
        with open(path) as f:
            return f.read().splitlines(keepends=True)
    except FileNotFoundError:
        return []
