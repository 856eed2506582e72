"""A private X server: for the game's X11 session (x11.py), and for the
browsers that want a display of their own (WebKitGTK's, Orca's)."""

import os
import select
import signal
import subprocess
import tempfile
import time

from .common import DriveError


class Xvfb:
    """A private X server. Xvfb picks a free display number itself and
    writes it to -displayfd once it accepts clients: no guessing, and no
    race with anyone else starting one. Its log goes to work/xvfb.log, or
    with no work folder to a file of its own that goes with it."""

    def __init__(self, work=None, size="1024x768"):
        self.work, self.size = work, size
        self.proc, self.display = None, None
        self._log = None

    def start(self):
        r, w = os.pipe()
        if self.work:
            log_file = open(os.path.join(self.work, "xvfb.log"), "ab")
        else:
            log_file = self._log = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", self.size + "x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(w,), stdin=subprocess.DEVNULL, stdout=log_file, stderr=log_file)
        os.close(w)
        if self.work:
            log_file.close()
        got = b""
        end = time.monotonic() + 15
        try:
            while not got.endswith(b"\n"):
                ready, _, _ = select.select([r], [], [], max(0.0, end - time.monotonic()))
                chunk = os.read(r, 32) if ready else b""
                if not chunk:
                    self.stop(signal.SIGKILL)
                    raise DriveError("Xvfb did not start:\n" + self.log_text())
                got += chunk
        finally:
            os.close(r)
        self.display = ":" + got.decode().strip()
        return self.display

    def log_text(self):
        if self._log:
            self._log.seek(0)
            return self._log.read().decode(errors="replace")
        with open(os.path.join(self.work, "xvfb.log"), errors="replace") as f:
            return f.read()

    def stop(self, sig=signal.SIGTERM):
        if not self.proc:
            return
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
        self.proc.wait()
        # A killed server leaves its lock and socket behind: ours to remove.
        if self.display:
            n = self.display[1:]
            lock = "/tmp/.X%s-lock" % n
            try:
                with open(lock) as f:
                    if f.read().strip() == str(self.proc.pid):
                        os.unlink(lock)
                        if os.path.exists("/tmp/.X11-unix/X" + n):
                            os.unlink("/tmp/.X11-unix/X" + n)
            except FileNotFoundError:
                pass
        self.proc = None
