"""One run of the game program, watched from outside."""

import os
import subprocess
import time

from .common import DriveError, describe_exit


class Game:
    """One run of the program (a path, or a path and its arguments); its
    stderr goes to a file."""

    def __init__(self, binary, env, work):
        self.stderr_path = os.path.join(work, "stderr.%d" % time.monotonic_ns())
        self._stderr = open(self.stderr_path, "wb")
        cmd = [binary] if isinstance(binary, str) else list(binary)
        self.proc = subprocess.Popen(cmd, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=self._stderr)
        self.pid = self.proc.pid

    def alive(self):
        return self.proc.poll() is None

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def wait_exit(self, limit, since=None):
        """Waits up to `limit` seconds from `since` (default now); returns
        (exit code or "hang", seconds taken). A hanging program is killed."""
        since = time.monotonic() if since is None else since
        while self.alive() and time.monotonic() - since < limit:
            time.sleep(0.02)
        took = time.monotonic() - since
        if self.alive():
            self.kill()
            return "hang", took
        return self.proc.returncode, took

    def kill(self):
        if self.alive():
            self.proc.kill()
        self.proc.wait()
        self._stderr.close()

    def rss_kb(self):
        with open("/proc/%d/status" % self.pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        raise DriveError("no VmRSS for %d" % self.pid)

    def check_alive(self, when):
        if not self.alive():
            raise DriveError("the program ended during %s, exit code %s:\n%s"
                             % (when, describe_exit(self.proc.returncode), self.stderr()))
