"""spindart-drive with-display: a command run on a private display server
as the game would run there."""

import subprocess
import sys

from .common import DriveError, describe_exit, log, log_to
from .platforms import session_for


def with_display(platform, size, scale, command):
    """Runs `command` on a private server of `platform`; its exit code."""
    log_to(sys.stderr)
    if platform == "wayland":
        session = session_for(platform, size=size, scale=scale)
    elif scale != 1:
        raise DriveError("--scale is for Wayland; on X11 Qt reads QT_SCALE_FACTOR")
    else:
        session = session_for(platform, size=size)
    with session:
        env = session.game_env()
        if platform == "wayland":
            env["SWAYSOCK"] = session.env["SWAYSOCK"]
        log("running %s" % " ".join(command))
        child = subprocess.Popen(command, env=env)
        try:
            rc = child.wait()
        finally:
            # Stopped early (a signal to the driver): the command goes too,
            # before its server does.
            if child.poll() is None:
                child.terminate()
                try:
                    child.wait(5)
                except subprocess.TimeoutExpired:
                    child.kill()
                    child.wait()
    log("%s ended with exit code %s" % (command[0], describe_exit(rc)))
    return 128 - rc if rc < 0 else rc
