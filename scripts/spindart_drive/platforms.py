"""The two display servers the driver starts for the game, by platform
name: a private Xvfb (x11.py) or a private headless sway (wayland.py), and
the tools each needs."""

import shutil

from .wayland import SwaySession
from .x11 import X11Session


def session_for(platform, **kwargs):
    """A session on the display server of `platform`."""
    return {"x11": X11Session, "wayland": SwaySession}[platform](**kwargs)


# What each platform's session runs besides the server (scripts/install-deps.sh).
TOOLS = {"x11": ["Xvfb", "xdotool", "xset"],
         "wayland": ["sway", "swaymsg", "wtype", "grim", "setpriv"]}


def missing_tools(platform):
    return [t for t in TOOLS[platform] if not shutil.which(t)]
