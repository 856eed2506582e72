"""weston, the reference compositor, headless: screenshots through
weston-screenshooter; no keys, window list or close from outside."""

import os
import subprocess

from .desktop import DesktopSession
from .pictures import Image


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
