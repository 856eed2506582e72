"""What the desktops' own Wayland compositors have in common, run headless
for the tests (mutter.py, kwin.py, weston.py): each in a D-Bus session of
its own, as a desktop runs it, with the game's Wayland protocol trace on
(WAYLAND_DEBUG), which shows the compositor configuring the game's window
and the game presenting its first picture into it; and each can be killed.
"""

import os
import signal
import subprocess

import dbus

from .common import DriveError, log, wait_until
from .program import Game
from .sessions import Session
from .trace import TRACE_LINE, shown_in_trace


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
        self._dbus = None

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

    def dbus(self):
        """The compositor's session bus (python3-dbus), the one way in to
        what the compositor offers there."""
        if self._dbus is None:
            self._dbus = dbus.bus.BusConnection(self.bus)
        return self._dbus

    def log_text(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def stop_server(self):
        if self._dbus is not None:
            self._dbus.close()
            self._dbus = None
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
