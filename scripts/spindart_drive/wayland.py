"""Wayland: a private headless sway, keys sent with wtype, screenshots with
grim, windows found and closed through swaymsg."""

import json
import os
import pwd
import re
import subprocess

from .common import DriveError, log, run, wait_until
from .pictures import Image
from .sessions import Session, Window

SWAY_CONFIG = """\
# Written by scripts/spindart_drive for a private headless sway.
xwayland disable
output HEADLESS-1 resolution {width}x{height}{refresh} position 0 0 scale {scale}
default_border none
default_floating_border none
focus_on_window_activation focus
"""


class SwaySession(Session):
    platform = "wayland"

    def __init__(self, work=None, size="1024x768", scale=1, refresh_hz=None):
        """`refresh_hz`: the headless output's refresh rate (wlroots' own,
        60, when not given)."""
        super().__init__(work)
        self.size, self.scale, self.refresh_hz = size, scale, refresh_hz
        self.sway = None
        self.keeper = None

    def start(self):
        # sway will not run as root; an unprivileged user owns it and its
        # runtime folder, and root (the game, the tools) may still connect.
        os.chmod(self.work, 0o755)
        self.sway_dir = os.path.join(self.work, "sway")
        self.runtime = os.path.join(self.sway_dir, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        w, h = self.size.split("x")
        config = os.path.join(self.sway_dir, "config")
        with open(config, "w") as f:
            f.write(SWAY_CONFIG.format(width=w, height=h, scale=self.scale, refresh=(
                "@%gHz" % self.refresh_hz if self.refresh_hz else "")))
        os.chmod(self.sway_dir, 0o755)
        os.chmod(config, 0o644)
        user = "nobody"
        if os.getuid() == 0:
            pw = pwd.getpwnam(user)
            os.chown(self.runtime, pw.pw_uid, pw.pw_gid)
            cmd = ["setpriv", "--reuid=%s" % user, "--regid=%d" % pw.pw_gid, "--clear-groups",
                   "sway", "-c", config]
        else:
            cmd = ["sway", "-c", config]
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.runtime,
               "XDG_RUNTIME_DIR": self.runtime, "WLR_BACKENDS": "headless",
               "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
        self.sway_log = os.path.join(self.work, "sway.log")
        with open(self.sway_log, "ab") as lf:
            self.sway = subprocess.Popen(cmd, env=env, cwd=self.sway_dir, stdin=subprocess.DEVNULL,
                                         stdout=lf, stderr=lf)

        def sockets():
            if self.sway.poll() is not None:
                raise DriveError("sway ended at start:\n" + open(self.sway_log).read()[-3000:])
            names = os.listdir(self.runtime)
            wl = [n for n in names if re.fullmatch(r"wayland-\d+", n)]
            ipc = [n for n in names if n.startswith("sway-ipc.") and n.endswith(".sock")]
            return (wl[0], ipc[0]) if wl and ipc else None

        wl, ipc = wait_until("sway's sockets", sockets, 15)
        self.wayland_display = os.path.join(self.runtime, wl)
        self.env = dict(os.environ, WAYLAND_DISPLAY=self.wayland_display,
                        SWAYSOCK=os.path.join(self.runtime, ipc), XDG_RUNTIME_DIR=self.game_runtime)
        self.env.pop("DISPLAY", None)
        wait_until("sway's IPC", lambda: subprocess.run(
            ["swaymsg", "-t", "get_version"], env=self.env, capture_output=True).returncode == 0, 10)
        outputs = json.loads(run(["swaymsg", "-r", "-t", "get_outputs"], self.env))
        out = outputs[0]
        mode = out["current_mode"]
        log("sway up (%s, %s %dx%d at %g Hz, scale %s)" % (
            wl, out["name"], mode["width"], mode["height"], mode["refresh"] / 1000, out["scale"]))

    def stop_server(self):
        if self.keeper and self.keeper.poll() is None:
            self.keeper.kill()
            self.keeper.wait()
        if self.sway and self.sway.poll() is None:
            self.sway.terminate()
            try:
                self.sway.wait(5)
            except subprocess.TimeoutExpired:
                self.sway.kill()
                self.sway.wait()
        self.sway = None

    def kill_server(self):
        self.sway.kill()
        self.sway.wait()

    def display_env(self):
        return {"WAYLAND_DISPLAY": self.wayland_display, "QT_QPA_PLATFORM": "wayland"}

    def before_launch(self):
        # A key reaches the game only if a virtual keyboard already exists
        # when its window appears; this one stays until the session ends.
        if self.keeper is None or self.keeper.poll() is not None:
            self.keeper = subprocess.Popen(["wtype", "-s", "86400000"], env=self.env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            # The headless output has no keyboard of its own: the first one
            # sway lists is wtype's.
            def keyboard():
                inputs = json.loads(run(["swaymsg", "-r", "-t", "get_inputs"], self.env))
                return any(i.get("type") == "keyboard" for i in inputs)
            try:
                wait_until("wtype's virtual keyboard", keyboard, 10, gone=self.keeper)
            except DriveError as e:
                raise DriveError("wtype could not make a virtual keyboard: %s" % e) from None

    def tree(self):
        return json.loads(run(["swaymsg", "-r", "-t", "get_tree"], self.env))

    def windows(self):
        if not self.game:
            return []
        found = []

        def walk(node):
            if node.get("pid") == self.game.pid and node.get("visible"):
                r = node["rect"]
                found.append(Window("con_id=%d" % node["id"], r["width"], r["height"],
                                    r["x"], r["y"], title=node.get("name")))
                found[-1].app_id = node.get("app_id")
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(self.tree())
        return found

    def focus(self, win):
        run(["swaymsg", "[%s]" % win.handle, "focus"], self.env)

    # wtype waits for the compositor after every key, so one virtual
    # keyboard sends about 400 key events a second. Several at once would
    # make sway hand the game a new keymap at nearly every key, and the
    # storm would measure Qt compiling keymaps rather than the game.
    max_storm_senders = 1

    def keys(self, ops, background=False):
        flags = {"down": "-P", "up": "-p", "tap": "-k", "wait": "-s"}
        cmd = ["wtype"]
        for op, arg in ops:
            cmd += [flags[op], str(round(arg * 1000)) if op == "wait" else arg]
        if background:
            return subprocess.Popen(cmd, env=self.env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        run(cmd, self.env, timeout=60)

    def storm_chunk(self, chunk):
        cmd = ["wtype", "-d", "1"]
        for k in chunk:
            cmd += ["-k", k]
        return subprocess.run(cmd, env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode

    def grab_region(self, x, y, width, height):
        """A screenshot of a region in the output's logical coordinates, in
        device pixels (the output's scale)."""
        out = run(["grim", "-t", "ppm", "-g", "%d,%d %dx%d" % (x, y, width, height), "-"],
                  self.env)
        return Image.decode(out)

    def grab(self, win, x=0, y=0, width=None, height=None):
        if width is None:
            return self.grab_region(win.x, win.y, win.width, win.height)
        return self.grab_region(win.x + x, win.y + y, width, height)

    def strip_grabber(self, x, y, width, height):
        if self.scale != 1:
            raise DriveError("the drift is read at output scale 1 only")
        win = self.win
        return lambda: self.grab_region(win.x + x, win.y + y, width, height)

    def close(self, win):
        # What the close button does: xdg_toplevel.close to the window.
        run(["swaymsg", "[%s]" % win.handle, "kill"], self.env)
