"""KDE's compositor, KWin, on its virtual backend, reached over its session
bus alone (python3-dbus): its window list and closing a window through KWin
scripts, screenshots through ScreenShot2 where it offers them. No keys go in
from outside."""

import json
import os
import shutil
import time

import dbus

from .common import run, wait_until
from .desktop import DesktopSession
from .pictures import Image
from .sessions import Window

KWIN = "org.kde.KWin"
SCRIPTING = "org.kde.kwin.Scripting"


class KWinSession(DesktopSession):
    """KDE's compositor on its virtual backend (KWin 5 on Debian 12, 6 on 13:
    the scripts ask for the window list by either's name). The installed kwin_wayland
    carries file capabilities (cap_sys_resource), which a sandbox may refuse
    to run; a copy without them, under the same name, runs. KWin uses its own
    Qt platform, so QT_QPA_PLATFORM is not set for it."""

    name = "kwin"
    abilities = frozenset({"windows", "grab", "close"})
    cannot = {
        "keys": "KWin does not take wtype's virtual keyboard, and no tool here speaks its "
                "own input interfaces",
    }

    def command(self):
        copy = os.path.join(self.work, "bin", "kwin_wayland")
        os.makedirs(os.path.dirname(copy), exist_ok=True)
        shutil.copy(shutil.which("kwin_wayland"), copy)
        # "kwin 5.27.5"
        self.version = run([copy, "--version"]).decode().split()[-1]
        return [copy, "--virtual", "--socket", self.socket, "--width", "1024", "--height", "768",
                "--no-lockscreen", "--no-global-shortcuts"]

    def extra_env(self):
        # Screenshots without asking, and what its scripts print, in its log.
        return {"KWIN_SCREENSHOT_NO_PERMISSION_CHECKS": "1",
                "QT_LOGGING_RULES": "kwin_scripting.debug=true"}

    def call(self, path, interface, method, *args, introspect=False):
        """A method of KWin's on the session bus. Introspected first only
        where the arguments need KWin's own types."""
        obj = self.dbus().get_object(KWIN, path, introspect=introspect)
        return obj.get_dbus_method(method, interface)(*args)

    def interfaces(self, path):
        """The introspection of a KWin object: "" while KWin has none there
        yet (it takes its name on the bus before it makes its objects)."""
        try:
            return self.call(path, "org.freedesktop.DBus.Introspectable", "Introspect")
        except dbus.DBusException:
            return ""

    def ready(self):
        wait_until("KWin's scripting interface on the session bus",
                   lambda: SCRIPTING in self.interfaces("/Scripting"), 20)
        # KWin 5 on its virtual backend offers ScreenShot2, a moment after
        # its scripting interface; KWin 6 there, without a GPU, never does.
        def shooter():
            return "org.kde.KWin.ScreenShot2" in self.interfaces("/org/kde/KWin/ScreenShot2")
        if self.version.startswith("5."):
            wait_until("KWin's ScreenShot2 interface", shooter, 10)
        elif not shooter():
            self.abilities = self.abilities - {"grab"}
            self.cannot = dict(self.cannot, grab="this KWin (%s, on its virtual backend with no "
                               "GPU) offers no ScreenShot2 interface to take one" % self.version)

    def script(self, body):
        """Runs a KWin script; what it print()s, from KWin's log."""
        mark = "spindart-%d" % time.monotonic_ns()
        path = os.path.join(self.work, mark + ".js")
        with open(path, "w") as f:
            f.write(body.replace("MARK", mark))
        before = len(self.log_text())
        self.call("/Scripting", SCRIPTING, "loadScript", path, mark)
        self.call("/Scripting", SCRIPTING, "start")
        wait_until("KWin's script to finish", lambda: mark + " done" in self.log_text()[before:], 5)
        self.call("/Scripting", SCRIPTING, "unloadScript", mark)
        return [line.split(mark + " ", 1)[1] for line in self.log_text()[before:].splitlines()
                if mark + " " in line and not line.endswith(mark + " done")]

    def windows(self):
        if not self.game:
            return []
        lines = self.script("""
            const windows = workspace.windowList ? workspace.windowList()
                                                 : workspace.clientList();
            for (let i = 0; i < windows.length; ++i) {
                const w = windows[i];
                print("MARK " + JSON.stringify({pid: w.pid, appId: w.desktopFileName,
                    title: w.caption, x: w.x, y: w.y, width: w.width, height: w.height,
                    internalId: w.internalId.toString()}));
            }
            print("MARK done");
        """)
        found = []
        for line in lines:
            w = json.loads(line)
            if w["pid"] == self.game.pid:
                win = Window(w["internalId"], w["width"], w["height"], w["x"], w["y"])
                win.app_id, win.title = w["appId"], w["title"]
                found.append(win)
        return found

    def grab(self, win, x=0, y=0, width=None, height=None):
        """The whole screen, through KWin's ScreenShot2 interface, handing
        KWin the pipe to write into."""
        read_end, write_end = os.pipe()
        try:
            meta = self.call("/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
                             "CaptureArea", 0, 0, 1024, 768, {"native-resolution": True},
                             dbus.types.UnixFd(write_end), introspect=True)
        finally:
            os.close(write_end)
        data = bytearray()
        with os.fdopen(read_end, "rb") as pipe:
            for chunk in iter(lambda: pipe.read(1 << 16), b""):
                data += chunk
        # One of QImage's 32-bit formats, B, G, R, A on a little-endian machine.
        return Image.from_bgrx(int(meta["width"]), int(meta["height"]), data,
                               int(meta["stride"]))

    def close(self, win):
        # What the close button does: KWin asks the window to close.
        self.script("""
            const windows = workspace.windowList ? workspace.windowList()
                                                 : workspace.clientList();
            for (let i = 0; i < windows.length; ++i)
                if (windows[i].internalId.toString() == "%s")
                    windows[i].closeWindow();
            print("MARK done");
        """ % win.handle)
