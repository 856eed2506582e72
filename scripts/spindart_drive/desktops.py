"""The desktops' own Wayland compositors, headless: GNOME's mutter, KDE's
KWin and weston, each in a D-Bus session of its own, as a desktop runs it.

None of them takes wtype's virtual keyboard; mutter takes keys through its
own remote-desktop interface. What each can show of the game differs:

            keys             window list, app id   screenshot              close the window
  mutter    RemoteDesktop    -                     -                       -
  KWin      -                KWin script           ScreenShot2 (KWin 5)    KWin script
  weston    -                -                     weston-screenshooter    -

On all three the game runs with Wayland's protocol trace on (WAYLAND_DEBUG),
which shows the compositor configuring the game's window and the game
presenting its first picture into it; and on all three the compositor can
be killed.
"""

import json
import os
import re
import shutil
import signal
import subprocess
import time

import dbus
from Xlib import XK

from .common import DriveError, log, run, wait_until
from .pictures import Image
from .program import Game
from .sessions import Session, Window
from .soak import TRACE_LINE


class DesktopSession(Session):
    """A compositor run as root under dbus-run-session, with a runtime
    folder and a socket of its own. Subclasses say how to start it and what
    it can do (`abilities`: "keys", "windows", "grab", "close")."""

    platform = "wayland"
    name = None
    abilities = frozenset()
    # Why a check cannot be made on this compositor, by ability.
    cannot = {}

    def __init__(self, work=None):
        super().__init__(work)
        self.runtime = os.path.join(self.work, "compositor-runtime")
        os.makedirs(self.runtime, mode=0o700)
        self.socket = "spindart-%s" % self.name
        self.proc = None
        self.pid = None
        self.bus = None

    def command(self):
        raise NotImplementedError

    def extra_env(self):
        return {}

    def start(self):
        info = os.path.join(self.work, "compositor-info")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.runtime,
               "XDG_RUNTIME_DIR": self.runtime, "LANG": "C.UTF-8"}
        env.update(self.extra_env())
        self.log_path = os.path.join(self.work, "%s.log" % self.name)
        # The shell says who the compositor will be and which bus it is on,
        # then becomes it.
        script = 'echo "$$ $DBUS_SESSION_BUS_ADDRESS" >"%s"; exec "$@"' % info
        with open(self.log_path, "ab") as lf:
            self.proc = subprocess.Popen(["dbus-run-session", "--", "sh", "-c", script, "sh"]
                                         + self.command(), env=env, cwd=self.work,
                                         stdin=subprocess.DEVNULL, stdout=lf, stderr=lf,
                                         start_new_session=True)

        def up():
            if self.proc.poll() is not None:
                raise DriveError("%s ended at start:\n%s" % (self.name, self.log_text()[-3000:]))
            return os.path.exists(os.path.join(self.runtime, self.socket)) and os.path.exists(info)

        wait_until("%s's socket" % self.name, up, 30)
        with open(info) as f:
            pid, self.bus = f.read().split(None, 1)
        self.pid, self.bus = int(pid), self.bus.strip()
        self.env = dict(os.environ, WAYLAND_DISPLAY=os.path.join(self.runtime, self.socket),
                        DBUS_SESSION_BUS_ADDRESS=self.bus)
        self.ready()
        log("%s up (pid %d)" % (self.name, self.pid))

    def ready(self):
        """Waits until the compositor takes clients; the socket may come first."""

    def log_text(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def stop_server(self):
        if self.proc is None:
            return
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
        self.proc = None

    def kill_server(self):
        """The compositor alone killed, as a crash would end it."""
        os.kill(self.pid, signal.SIGKILL)
        wait_until("%s to be gone" % self.name, lambda: gone(self.pid), 5)

    def display_env(self):
        return {"WAYLAND_DISPLAY": os.path.join(self.runtime, self.socket),
                "QT_QPA_PLATFORM": "wayland", "WAYLAND_DEBUG": "client"}

    def launch(self, binary, extra_env=None):
        """Starts the program; returns once the compositor has configured its
        window and the program has put a picture in it."""
        self.game = Game(binary, self.game_env(extra_env), self.work)
        try:
            wait_until("the game's window", self._shown, 20, 0.1)
        except DriveError:
            raise DriveError("the game's window never showed on %s:\n%s"
                             % (self.name, self.own_lines()[-20:]))
        self.win = self.main_window() if "windows" in self.abilities else None
        return self.win

    def _shown(self):
        self.game.check_alive("start-up on " + self.name)
        return shown_in_trace(self.game.stderr())

    def shown_app_id(self):
        return shown_in_trace(self.game.stderr())

    def own_lines(self):
        """What the program itself printed, without the protocol trace."""
        return [line for line in self.game.stderr().splitlines()
                if line.strip() and not TRACE_LINE.match(line)]

    def windows(self):
        raise DriveError("%s lists no windows: %s" % (self.name, self.cannot["windows"]))

    def grab(self, win, x=0, y=0, width=None, height=None):
        raise DriveError("%s takes no screenshots: %s" % (self.name, self.cannot["grab"]))

    def close(self, win):
        raise DriveError("%s cannot close a window from here: %s"
                         % (self.name, self.cannot["close"]))

    def keys(self, ops, background=False):
        raise DriveError("%s takes no keys from here: %s" % (self.name, self.cannot["keys"]))

    def focus(self, win):
        pass


def gone(pid):
    """Whether the process has ended (a zombie has)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


def shown_in_trace(trace):
    """From the program's protocol trace: the app id it gave its window, once
    the compositor has configured that window and the program has answered
    with a picture (a buffer attached and committed after the configure was
    acknowledged); None before that. libwayland writes objects as
    interface@id, from 1.22 as interface#id, and may name the event queue
    before an event."""
    app_id = re.search(r'-> xdg_toplevel[@#]\d+\.set_app_id\("([^"]*)"\)', trace)
    configured = re.search(r"xdg_toplevel[@#]\d+\.configure\(", trace)
    if not (app_id and configured):
        return None
    acked = trace.find(".ack_configure(", configured.end())
    attached = re.compile(r"\.attach\(wl_buffer[@#]").search(trace, acked) if acked >= 0 else None
    committed = trace.find(".commit()", attached.end()) if attached else -1
    return app_id.group(1) if committed >= 0 else None


def focused_in_trace(trace, start=0):
    """From the program's protocol trace, past `start`: whether the
    compositor has given a window the keyboard and made it active (a
    configure with a state, which for a new fixed-size window is
    "activated"), and the program has taken that configure. Qt makes a window
    active only from such a configure, as it acknowledges it, not from the
    keyboard alone; a key it gets before then misses the window's shortcuts.
    mutter 43 sends the configure first, mutter 48 the keyboard."""
    if not re.compile(r"wl_keyboard[@#]\d+\.enter\(").search(trace, start):
        return False
    active = re.compile(r"xdg_toplevel[@#]\d+\.configure\(-?\d+, -?\d+, array\[[1-9]\d*\]\)")
    configured = active.search(trace, start)
    serial = (re.compile(r"xdg_surface[@#](\d+)\.configure\((\d+)\)").search(trace, configured.end())
              if configured else None)
    if not serial:
        return False
    acked = re.compile(r"-> xdg_surface[@#]%s\.ack_configure\(%s\)" % serial.groups())
    return acked.search(trace, serial.end()) is not None


class MutterSession(DesktopSession):
    """GNOME's compositor alone, without GNOME Shell."""

    name = "mutter"
    abilities = frozenset({"keys"})
    cannot = {
        "windows": "mutter reports its windows only through GNOME Shell's "
                   "interfaces, which a bare mutter does not have",
        "grab": "mutter gives pictures only as a PipeWire screen cast (or through "
                "GNOME Shell), not as a screenshot",
        "close": "mutter has no interface to close another program's window",
    }

    def command(self):
        return ["mutter", "--headless", "--wayland", "--no-x11", "--virtual-monitor", "1024x768",
                "--wayland-display", self.socket]

    def launch(self, binary, extra_env=None):
        """As on the other sessions, returns with the window focused: keys
        sent before that would miss the game's shortcuts."""
        win = super().launch(binary, extra_env)
        wait_until("the game's window to take the keyboard",
                   lambda: focused_in_trace(self.game.stderr()), 10)
        return win

    def ready(self):
        # Keys go in as a remote desktop's do. A headless mutter has no
        # keyboard until the first key makes one; made now, before the game
        # starts, so that the game's window gets the keyboard as it shows and
        # not with that first key already held.
        remote = "org.gnome.Mutter.RemoteDesktop"
        bus = dbus.bus.BusConnection(self.bus)
        wait_until("mutter's remote-desktop interface",
                   lambda: bus.name_has_owner(remote), 20)
        desktop = dbus.Interface(bus.get_object(remote, "/org/gnome/Mutter/RemoteDesktop"),
                                 remote)
        self.remote = dbus.Interface(bus.get_object(remote, desktop.CreateSession()),
                                     remote + ".Session")
        self.remote.Start()
        self.keys([("tap", "Shift_L")])

    def keys(self, ops, background=False):
        """wtype's key names (X keysym names): each call returns once mutter
        has taken the key."""
        if background:
            raise DriveError("mutter's keys are sent one by one, not in the background")
        for op, arg in ops:
            if op == "wait":
                time.sleep(arg)
                continue
            keysym = XK.string_to_keysym(arg)
            if not keysym:
                raise DriveError("no key named %r" % arg)
            if op in ("down", "tap"):
                self.remote.NotifyKeyboardKeysym(dbus.UInt32(keysym), True)
            if op in ("up", "tap"):
                self.remote.NotifyKeyboardKeysym(dbus.UInt32(keysym), False)


class WestonSession(DesktopSession):
    """weston's headless backend, drawing with pixman so that it has pictures
    to give; --debug lets weston-screenshooter take them."""

    name = "weston"
    abilities = frozenset({"grab"})
    cannot = {
        "keys": "weston does not take wtype's virtual keyboard and has no other way in for "
                "keys",
        "windows": "weston has no interface that lists windows or their app ids",
        "close": "weston has no interface to close another program's window",
    }

    def command(self):
        return ["weston", "--backend=headless-backend.so", "--use-pixman", "--width=1024",
                "--height=768", "--socket=" + self.socket, "--idle-time=0", "--debug"]

    def grab(self, win, x=0, y=0, width=None, height=None):
        shots = os.path.join(self.work, "shots")
        os.makedirs(shots, exist_ok=True)
        for old in os.listdir(shots):
            os.unlink(os.path.join(shots, old))
        subprocess.run(["weston-screenshooter"], env=self.env, cwd=shots, capture_output=True,
                       timeout=15, check=True)
        with open(os.path.join(shots, sorted(os.listdir(shots))[-1]), "rb") as f:
            return Image.decode(f.read())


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

    def ready(self):
        wait_until("KWin on the session bus", lambda: subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting",
             "org.freedesktop.DBus.Peer.Ping"], env=self.env, capture_output=True).returncode == 0,
            20)
        # KWin 5 on its virtual backend offers ScreenShot2, a moment after
        # its scripting interface; KWin 6 there, without a GPU, never does.
        def shooter():
            return "org.kde.KWin.ScreenShot2" in subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin",
                 "/org/kde/KWin/ScreenShot2", "org.freedesktop.DBus.Introspectable.Introspect"],
                env=self.env, capture_output=True, text=True).stdout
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
        for cmd in (["org.kde.kwin.Scripting.loadScript", "string:" + path, "string:" + mark],
                    ["org.kde.kwin.Scripting.start"]):
            run(["dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting"]
                + cmd, self.env)
        wait_until("KWin's script to finish", lambda: mark + " done" in self.log_text()[before:], 5)
        run(["dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting",
             "org.kde.kwin.Scripting.unloadScript", "string:" + mark], self.env)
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
        """The whole screen, through KWin's ScreenShot2 interface (python3-dbus,
        which can hand KWin the pipe to write into)."""
        bus = dbus.bus.BusConnection(self.bus)
        shooter = dbus.Interface(bus.get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2"),
                                 "org.kde.KWin.ScreenShot2")
        read_end, write_end = os.pipe()
        try:
            meta = shooter.CaptureArea(0, 0, 1024, 768, {"native-resolution": True},
                                       dbus.types.UnixFd(write_end))
        finally:
            os.close(write_end)
        data = bytearray()
        with os.fdopen(read_end, "rb") as pipe:
            for chunk in iter(lambda: pipe.read(1 << 16), b""):
                data += chunk
        bus.close()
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


DESKTOPS = {s.name: s for s in (MutterSession, KWinSession, WestonSession)}
