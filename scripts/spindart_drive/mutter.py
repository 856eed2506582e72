"""GNOME's compositor, mutter, headless and without GNOME Shell: keys go in
through its remote-desktop interface; its windows are read from the game's
protocol trace, since a bare mutter lists none, takes no screenshot and
closes no window of another program."""

import time

import dbus
from Xlib import XK

from .common import DriveError, wait_until
from .desktop import DesktopSession
from .sessions import Window
from .trace import focused_in_trace, open_toplevels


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
        bus = self.dbus()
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

    # mutter lists no windows; the game's own trace shows its top-level
    # windows, which is what the end-of-game box needs.
    def box_window(self):
        """The newest top-level window the game made after its main one and
        has not destroyed: the end-of-game box."""
        toplevels = open_toplevels(self.game.stderr())
        if len(toplevels) < 2:
            return None
        at, toplevel, title = toplevels[-1]
        box = Window("xdg_toplevel@%s" % toplevel, 0, 0, title=title)
        box.at = at  # where its focus is read from
        return box

    def focus(self, win):
        """mutter gives the focus itself; this waits until the window has it."""
        if win is not None:
            wait_until("%r to take the keyboard" % win,
                       lambda: focused_in_trace(self.game.stderr(), win.at), 5)
