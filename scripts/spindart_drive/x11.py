"""X11: a private Xvfb, the windows on it read through Xlib (python3-xlib),
and keys sent with xdotool."""

import os
import re
import signal
import subprocess

from Xlib import X
from Xlib import display as xdisplay
from Xlib import error as xerror
from Xlib.protocol import event as xevent

from .common import DriveError, log, run
from .pictures import Image
from .sessions import Session, Window
from .xvfb import Xvfb


class XConnection:
    """A short-lived connection to the X server. Never kept across a server
    kill: it would only report the connection gone."""

    def __init__(self, display):
        try:
            self.d = xdisplay.Display(display)
        except (xerror.DisplayError, OSError) as e:
            raise DriveError("cannot open the X display %s: %s" % (display, e))

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.d.close()

    def _window(self, wid):
        return self.d.create_resource_object("window", wid)

    def size(self, wid):
        try:
            g = self._window(wid).get_geometry()
        except xerror.XError:
            raise DriveError("the window %#x is gone" % wid)
        return g.width, g.height

    def find(self, name=None, wm_class=None):
        """(id, width, height) of the viewable windows, searched from the
        root down, whose title is `name` or whose WM_CLASS holds `wm_class`."""
        net_wm_name = self.d.intern_atom("_NET_WM_NAME")
        utf8 = self.d.intern_atom("UTF8_STRING")
        found = []
        todo = [self.d.screen().root]
        while todo:
            win = todo.pop()
            try:
                children = win.query_tree().children
                if win.get_attributes().map_state != X.IsViewable:
                    continue
                title = win.get_full_property(net_wm_name, utf8)
                title = title.value.decode("utf-8", "replace") if title else win.get_wm_name()
                classes = win.get_wm_class() or ()
                if (name is not None and title == name) or (wm_class is not None
                                                             and wm_class in classes):
                    g = win.get_geometry()
                    found.append((win.id, g.width, g.height))
            except xerror.XError:
                continue  # gone while we looked
            todo.extend(children)
        return found

    def wm_class(self, wid):
        """WM_CLASS: the instance and the class name."""
        try:
            return list(self._window(wid).get_wm_class() or ())
        except xerror.XError:
            raise DriveError("the window %#x is gone" % wid)

    def grab(self, wid, x=0, y=0, width=None, height=None):
        if width is None:
            width, height = self.size(wid)
        try:
            img = self._window(wid).get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        except xerror.XError:
            raise DriveError("cannot read the window %#x" % wid)
        info = self.d.display.info
        formats = {f.depth: f.bits_per_pixel for f in info.pixmap_formats}
        if img.depth != 24 or formats.get(24) != 32 or info.image_byte_order != X.LSBFirst:
            raise DriveError("needs a 24-bit little-endian screen (Xvfb -screen 0 WxHx24)")
        return Image.from_bgrx(width, height, img.data)

    def close_window(self, wid):
        """The request a window manager sends when the player clicks the
        close button: WM_PROTOCOLS / WM_DELETE_WINDOW, to the window itself.
        (xdotool windowclose destroys the window instead, which no player
        can do.)"""
        protocols = self.d.intern_atom("WM_PROTOCOLS")
        delete = self.d.intern_atom("WM_DELETE_WINDOW")
        message = xevent.ClientMessage(window=wid, client_type=protocols,
                                       data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        caught = xerror.CatchError(xerror.BadWindow)
        self._window(wid).send_event(message, event_mask=0, onerror=caught)
        self.d.sync()
        if caught.get_error():
            raise DriveError("the window %#x is gone" % wid)


class X11Session(Session):
    platform = "x11"

    def __init__(self, work=None, size="1024x768"):
        super().__init__(work)
        self.xvfb = Xvfb(self.work, size)

    def start(self):
        display = self.xvfb.start()
        self.env = dict(os.environ, DISPLAY=display)
        self.env.pop("WAYLAND_DISPLAY", None)
        # Held keys must repeat as on a desktop.
        run(["xset", "r", "on"], self.env)
        q = run(["xset", "q"], self.env).decode()
        if not re.search(r"auto repeat:\s*on", q):
            raise DriveError("no auto-repeat on the X server")
        m = re.search(r"auto repeat delay:\s*(\d+)\s+repeat rate:\s*(\d+)", q)
        log("X server %s up (auto repeat delay %s repeat rate %s)" % (display, m.group(1), m.group(2)))

    def stop_server(self):
        self.xvfb.stop()

    def kill_server(self):
        self.xvfb.stop(signal.SIGKILL)

    def display_env(self):
        return {"DISPLAY": self.xvfb.display, "QT_QPA_PLATFORM": "xcb"}

    def windows(self):
        with XConnection(self.xvfb.display) as xc:
            return [Window(wid, w, h, title="Spindart") for wid, w, h in xc.find(name="Spindart")]

    def focus(self, win):
        self.focus_id(win.handle)

    def focus_id(self, wid):
        # No window manager: focus is given straight to the window.
        run(["xdotool", "windowfocus", "--sync", str(wid)], self.env)

    def keys(self, ops, background=False):
        words = {"down": "keydown", "up": "keyup", "tap": "key", "wait": "sleep"}
        cmd = ["xdotool"]
        for op, arg in ops:
            cmd += [words[op], "%g" % arg if op == "wait" else arg]
        if background:
            return subprocess.Popen(cmd, env=self.env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        run(cmd, self.env, timeout=60)

    def storm_chunk(self, chunk):
        return subprocess.run(["xdotool", "key", "--delay", "1"] + chunk, env=self.env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode

    def grab(self, win, x=0, y=0, width=None, height=None):
        with XConnection(self.xvfb.display) as xc:
            return xc.grab(win.handle, x, y, width, height)

    def strip_grabber(self, x, y, width, height):
        # One connection for the whole measurement; a read takes about a
        # millisecond, well under a frame.
        xc = XConnection(self.xvfb.display)
        wid = self.win.handle
        self._strip_conn = xc
        return lambda: xc.grab(wid, x, y, width, height)

    def measure_drift(self, seconds):
        try:
            return super().measure_drift(seconds)
        finally:
            self._strip_conn.__exit__()

    def close(self, win):
        with XConnection(self.xvfb.display) as xc:
            xc.close_window(win.handle)

    def wm_class(self, win):
        with XConnection(self.xvfb.display) as xc:
            return xc.wm_class(win.handle)

    def find_window(self, wm_class):
        """The first visible window of another program, by its WM_CLASS."""
        with XConnection(self.xvfb.display) as xc:
            found = xc.find(wm_class=wm_class)
        return found[0][0] if found else None
